// Measurement scale test and the JSON entry points of the measurement and
// note records.

#include "libs/doc/analysis.hpp"

#include "libs/base/json/define.hpp"

namespace marblewick_doc::analysis {

bool MeasurementScale::is_default() const {
  return pixel_length == 1.0 && logical_length == 1.0 && units == "pixels";
}

}  // namespace marblewick_doc::analysis

MW_JSON_ENTRY_POINTS(marblewick_doc::analysis::Measurement);
MW_JSON_ENTRY_POINTS(marblewick_doc::analysis::MeasurementScale);
MW_JSON_ENTRY_POINTS(marblewick_doc::analysis::CountGroup);
MW_JSON_ENTRY_POINTS(marblewick_doc::analysis::Ruler);
MW_JSON_ENTRY_POINTS(marblewick_doc::analysis::Note);
MW_JSON_ENTRY_POINTS(std::vector<marblewick_doc::analysis::Note>);
