#pragma once

#include <freexl.h>

// FreeXL, opened at the first import of an XLS file rather than loaded with the program.
struct FreexlApi {
    decltype(&::freexl_open) open;
    decltype(&::freexl_select_active_worksheet) selectActiveWorksheet;
    decltype(&::freexl_worksheet_dimensions) worksheetDimensions;
    decltype(&::freexl_get_cell_value) getCellValue;
    decltype(&::freexl_close) close;
};

// Throws AppError when FreeXL is not installed.
const FreexlApi &freexl();
