// Lists the columns, the rows and the staircase of every front.
#pragma once

#include "symbolic/qr/factored_pattern.h"
#include "symbolic/qr/record.h"

namespace norv {

// The record must have its column order, its pivot starts, its children and room for the lists.
// `work` lends FrontStructureWorkBytes.
void BuildQRFrontStructure(const FactoredPattern& pattern, QRSymbolicRecord& record, Carver work);

CheckedSize FrontStructureWorkBytes(const FactoredPattern& pattern);

}  // namespace norv
