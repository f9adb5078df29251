#pragma once

#include <xlsxwriter.h>

// libxlsxwriter, opened at the first export to XLSX rather than loaded with the program: it brings
// minizip and OpenSSL's libcrypto, which the login would otherwise wait for.
struct XlsxApi {
    decltype(&::workbook_new_opt) workbookNewOpt;
    decltype(&::workbook_add_format) workbookAddFormat;
    decltype(&::workbook_add_worksheet) workbookAddWorksheet;
    decltype(&::workbook_close) workbookClose;
    decltype(&::format_set_bold) formatSetBold;
    decltype(&::format_set_num_format) formatSetNumFormat;
    decltype(&::worksheet_set_column) worksheetSetColumn;
    decltype(&::worksheet_write_string) worksheetWriteString;
    decltype(&::worksheet_write_number) worksheetWriteNumber;
    decltype(&::worksheet_write_datetime) worksheetWriteDatetime;
    decltype(&::lxw_strerror) strerror;
};

// Throws AppError when libxlsxwriter is not installed.
const XlsxApi &xlsx();
