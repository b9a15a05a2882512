# The library table: every library, its folder and the libraries it may use.
# This is the one place where library edges are written. The top level adds
# the folders in this order, mw_library() links each library to the ones its
# row names (and refuses DEPS the row does not allow), and the layering test
# (cmake/check_layers.py) fails on any #include the table does not allow.
#
#   mw_layer(<target> <folder> [<target it may use>...])
#
# Rows come in dependency order: a library may use only libraries of rows
# above its own, and what they may use in turn. Add an edge here in the
# change that needs it, only downward; a need for a later library is a seam,
# never an include.
#
# Include rules the test applies, per file:
#   - A library's code includes its own headers and the public headers of
#     the libraries it may use. A feature library's src/ is its own: other
#     libraries include the headers at the top of its folder.
#   - zelvo/zelvo-<feature>/integrations/<target>.* (or a folder of that name)
#     is compiled into <target> and counts as part of it; it may in addition
#     include the src/ of its own feature library.
#   - tests/, bench/, fuzz/ and tools/ may in addition include test-support
#     libraries (libs/testing/<concern>/, rows below), whose own uses must lie
#     within what the library may use. libs/testing/<name>/ is the test kit of
#     libs/<name>/ or zelvo/zelvo-<name>/ and may include its src/.
#   - Includes in angle brackets (system and third-party headers) are not
#     checked.

# name                          folder                   may use
mw_layer(marblewick_base        libs/base)
mw_layer(marblewick_cms         libs/cms                 marblewick_base)
mw_layer(marblewick_geom        libs/geom                marblewick_base)
mw_layer(marblewick_color       libs/color               marblewick_base marblewick_cms)
mw_layer(zelvo_startup          zelvo/zelvo-startup      marblewick_base)
# PSD, PSB and preset-file byte codecs: pure bytes, no document.
mw_layer(marblewick_psd        libs/psd                 marblewick_base)
# Camera raw decoding and sensor development: bytes in, sensor records and
# developed pixels out; no document.
mw_layer(marblewick_raw         libs/raw                 marblewick_base)
# AF document reading: container, object stream and document model; bytes
# in, a self-contained model out, no document.
mw_layer(marblewick_affinity    libs/affinity            marblewick_base)
mw_layer(zelvo_scratch          zelvo/zelvo-scratch      marblewick_base zelvo_startup)
# A tile's pixels live in a scratch block and page through the scratch store.
mw_layer(marblewick_raster      libs/raster              marblewick_base marblewick_geom
                                                         marblewick_color zelvo_scratch)
# Undo history reaches the scratch manager through the scratch integration.
mw_layer(marblewick_ops         libs/ops                 marblewick_base marblewick_raster
                                                         zelvo_scratch)
mw_layer(zelvo_generators       zelvo/zelvo-generators   marblewick_base)
mw_layer(marblewick_doc         libs/doc                 marblewick_base marblewick_geom
                                                         marblewick_color marblewick_raster
                                                         marblewick_ops zelvo_generators)
mw_layer(zelvo_tiled            zelvo/zelvo-tiled        marblewick_base)
mw_layer(zelvo_gradients        zelvo/zelvo-gradients    marblewick_base)
# Ornament brush tips: the record a brush may hold and its checks.
mw_layer(zelvo_ornament         zelvo/zelvo-ornament     marblewick_base)
# Shapes come from the document model; the tiled shape renderer is the
# zelvo-tiled integration compiled into this library.
mw_layer(marblewick_vector      libs/vector              marblewick_base marblewick_geom
                                                         marblewick_color marblewick_raster
                                                         marblewick_doc zelvo_tiled
                                                         zelvo_gradients)
# Generator fills are the zelvo-generators integration compiled into this
# library; gradient geometry comes from zelvo-gradients.
mw_layer(marblewick_compose     libs/compose             marblewick_base marblewick_geom
                                                         marblewick_color marblewick_raster
                                                         marblewick_doc marblewick_vector
                                                         zelvo_generators zelvo_gradients
                                                         zelvo_tiled)
# Editable-history archives: the index record and its check.
mw_layer(zelvo_photo_history    zelvo/zelvo-photo-history marblewick_base)
# The native document format: manifest records, the content-addressed store,
# ZIP and folder bundles, atomic replacement, autosave and history archives.
mw_layer(marblewick_format      libs/format              marblewick_base marblewick_geom
                                                         marblewick_color marblewick_raster
                                                         marblewick_ops marblewick_doc
                                                         zelvo_generators zelvo_photo_history)
# The text engine's tables: CJK and script font choices, font file lists,
# text positions and words, warp style names and path frames. No engine
# state; HarfBuzz only reads faces.
mw_layer(marblewick_text_tables libs/text/tables         marblewick_base marblewick_geom
                                                         marblewick_doc)
# Writing scripts of characters and texts; the font database's coverage test
# and script family choice are its integration compiled into the text engine.
mw_layer(zelvo_fonts            zelvo/zelvo-fonts        marblewick_base)
# The text engine: font database, layout, warps, the glyph rasteriser and
# rendering; the tiled renderer is the zelvo-tiled integration compiled into it.
mw_layer(marblewick_text        libs/text                marblewick_base marblewick_geom
                                                         marblewick_color marblewick_raster
                                                         marblewick_doc zelvo_startup
                                                         zelvo_tiled zelvo_fonts
                                                         marblewick_text_tables)

# The brush model: settings, presets, grey tiles and curves, symmetry.
mw_layer(marblewick_paint       libs/paint               marblewick_base marblewick_color
                                                         zelvo_ornament)
# Brush, document and preset files in and out: mappings between the byte
# codecs and the models.
mw_layer(marblewick_io          libs/io                  marblewick_base marblewick_color
                                                         marblewick_paint marblewick_psd)
# The editing engine: the session, the command table and every command
# family, background jobs. Linked whole, so each family's registration runs.
mw_layer(marblewick_engine      libs/engine              marblewick_base marblewick_geom
                                                         marblewick_color marblewick_raster
                                                         marblewick_ops marblewick_doc
                                                         marblewick_compose marblewick_vector
                                                         marblewick_format marblewick_paint
                                                         zelvo_startup zelvo_scratch zelvo_tiled
                                                         zelvo_generators zelvo_gradients)

# Test-support libraries: linked only by tests, benchmarks and fuzz targets.
mw_layer(marblewick_testing_panic    libs/testing/panic     marblewick_base)
mw_layer(marblewick_testing_json     libs/testing/json      marblewick_base)
# Small CMYK profiles built in memory, for the tests of colour spaces and
# of surfaces that convert through them.
mw_layer(marblewick_testing_color    libs/testing/color     marblewick_color)
# Temporary folders, environment variables and polling for tests that touch
# files or wait for background threads.
mw_layer(marblewick_testing_files    libs/testing/files     marblewick_base)
mw_layer(marblewick_testing_scratch  libs/testing/scratch   zelvo_scratch marblewick_testing_files)
# lcms2 handles for the tests that compare the colour engine with it.
mw_layer(marblewick_testing_lcms     libs/testing/lcms)
# Tiny OpenType files (faces with names and character maps) built in memory
# for the text engine's tests.
mw_layer(marblewick_testing_text     libs/testing/text)
# Layer trees written as text and sessions built from them, for the
# engine's and every command family's tests.
mw_layer(marblewick_testing_engine   libs/testing/engine    marblewick_engine)
