#include "libs/doc/variables.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(marblewick_doc::variables::Variables);
MW_JSON_ENTRY_POINTS(marblewick_doc::variables::VariableDef);
MW_JSON_ENTRY_POINTS(marblewick_doc::variables::VarKind);
MW_JSON_ENTRY_POINTS(marblewick_doc::variables::PixelMethod);
MW_JSON_ENTRY_POINTS(marblewick_doc::variables::PixelAlign);
MW_JSON_ENTRY_POINTS(marblewick_doc::variables::DataSet);
MW_JSON_ENTRY_POINTS(marblewick_doc::variables::DataValue);
