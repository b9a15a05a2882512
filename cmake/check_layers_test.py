#!/usr/bin/env python3
"""The layering check's rules, on a small tree of its own."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

TABLE = """
mw_layer(lib_a      libs/a)
mw_layer(lib_b      libs/b          lib_a)   # b may use a
mw_layer(feat_s     zelvo/zelvo-s   lib_a)
mw_layer(lib_c      libs/c          lib_b feat_s)
mw_layer(testing_s  libs/testing/s  feat_s)
mw_layer(testing_x  libs/testing/x  lib_c)
mw_layer(marblewick_d  libs/d       lib_a feat_s)
"""

# Each row: a file, one line it holds, and what the check says about it
# (None: allowed).
CASES = [
    ("libs/b/one.cpp", '#include "libs/b/two.hpp"', None),
    ("libs/b/one.cpp", '#include "libs/a/x.hpp"', None),
    ("libs/c/one.cpp", '#include "libs/a/x.hpp"', None),  # through b
    ("libs/b/one.cpp", '#include <vector>', None),
    ("libs/a/one.cpp", '#include "libs/b/x.hpp"', "lib_a may not use lib_b"),
    ("libs/b/one.cpp", '#include "zelvo/zelvo-s/x.hpp"', "lib_b may not use feat_s"),
    ("libs/c/one.cpp", '#include "zelvo/zelvo-s/s.hpp"', None),
    ("libs/c/one.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', "zelvo/zelvo-s/src/ is internal to feat_s"),
    ("zelvo/zelvo-s/src/one.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', None),
    # An integration is part of the library named after it.
    ("zelvo/zelvo-s/integrations/lib_c.cpp", '#include "libs/b/x.hpp"', None),
    ("zelvo/zelvo-s/integrations/lib_c.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', None),
    ("zelvo/zelvo-s/integrations/lib_b.cpp", '#include "libs/a/x.hpp"', None),
    ("zelvo/zelvo-s/integrations/lib_b.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', "lib_b may not use feat_s"),
    ("zelvo/zelvo-s/src/one.cpp", '#include "zelvo/zelvo-s/integrations/lib_c.hpp"', "feat_s may not use lib_c"),
    ("zelvo/zelvo-s/integrations/lib_q.cpp", "", "an integration for lib_q, which has no row"),
    # ... or marblewick_<name>, where a zv_ prefix is dropped.
    ("zelvo/zelvo-s/integrations/d.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', None),
    ("zelvo/zelvo-s/integrations/zv_d.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', None),
    ("zelvo/zelvo-s/integrations/zv_d.cpp", '#include "libs/b/x.hpp"', "marblewick_d may not use lib_b"),
    # Tests: test kits, within what the library may use.
    ("libs/c/tests/t.cpp", '#include "libs/testing/s/kit.hpp"', None),
    ("libs/c/tests/t.cpp", '#include "libs/testing/x/kit.hpp"', None),
    ("libs/b/tests/t.cpp", '#include "libs/testing/s/kit.hpp"', "test kit testing_s uses feat_s"),
    ("libs/c/one.cpp", '#include "libs/testing/s/kit.hpp"', "testing_s is test support"),
    ("libs/c/tests/t.cpp", '#include "libs/b/tests/helpers.hpp"', "libs/b/ test files belong to lib_b"),
    ("libs/c/tests/t.cpp", '#include "libs/c/tests/helpers.hpp"', None),
    ("libs/c/one.cpp", '#include "libs/c/tests/helpers.hpp"', "library code includes its own tests"),
    ("libs/testing/s/kit.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', None),
    ("libs/testing/x/kit.cpp", '#include "zelvo/zelvo-s/src/x.hpp"', "zelvo/zelvo-s/src/ is internal"),
    # Paths.
    ("libs/b/one.cpp", '#include "two.hpp"', "include paths start at the repository root"),
    ("libs/b/one.cpp", '#include "libs/q/x.hpp"', "libs/q/x.hpp lies in no library folder"),
    ("libs/q/one.cpp", "", "libs/q/one.cpp lies in no library folder"),
]


class CheckLayersTest(unittest.TestCase):
    def test_rules(self):
        for path, line, expected in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "cmake"))
                with open(os.path.join(root, "cmake", "layers.cmake"), "w") as f:
                    f.write(TABLE)
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write("// first line\n" + line + "\n")
                problems = check_layers.check(root)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0])
                    # Named by file and line.
                    where = f"{path}:1:" if line == "" else f"{path}:2:"
                    self.assertTrue(problems[0].startswith(where), problems[0])


if __name__ == "__main__":
    unittest.main()
