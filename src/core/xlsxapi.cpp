/*
 * Binds libxlsxwriter's functions by name the first time an export needs them, then hands out the
 * same table on every later call.
 */
#include "core/xlsxapi.h"

#include "data/dberror.h"
#include "data/lazylibrary.h"

const XlsxApi &xlsx()
{
    // The lambda runs once, and its result is kept. When the library or a symbol is missing that
    // result is null, so every later call throws the same error without loading again.
    static const XlsxApi *api = []() -> const XlsxApi * {
        // Kept to itself: the member import's XLSX reader brings a minizip of its own.
        LazyLibrary lib("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
        // Static so the table outlives the lambda that fills it.
        static XlsxApi a {};
        lib.bind(a.workbookNewOpt, "workbook_new_opt");
        lib.bind(a.workbookAddFormat, "workbook_add_format");
        lib.bind(a.workbookAddWorksheet, "workbook_add_worksheet");
        lib.bind(a.workbookClose, "workbook_close");
        lib.bind(a.formatSetBold, "format_set_bold");
        lib.bind(a.formatSetNumFormat, "format_set_num_format");
        lib.bind(a.worksheetSetColumn, "worksheet_set_column");
        lib.bind(a.worksheetWriteString, "worksheet_write_string");
        lib.bind(a.worksheetWriteNumber, "worksheet_write_number");
        lib.bind(a.worksheetWriteDatetime, "worksheet_write_datetime");
        lib.bind(a.strerror, "lxw_strerror");
        return lib.ok() ? &a : nullptr;
    }();
    if (!api)
        throw AppError(QStringLiteral("无法导出XLSX文件：未安装 libxlsxwriter。"));
    return *api;
}
