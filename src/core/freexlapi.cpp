/*
 * Loads FreeXL on first use and binds its functions into one table that later calls reuse; when
 * the load fails, this and every later call throw AppError.
 */
#include "core/freexlapi.h"

#include "data/dberror.h"
#include "data/lazylibrary.h"

const FreexlApi &freexl()
{
    static const FreexlApi *api = []() -> const FreexlApi * {
        LazyLibrary lib("libfreexl.so.1", RTLD_NOW | RTLD_LOCAL);
        // Static, so the returned pointer stays valid after the lambda ends.
        static FreexlApi a {};
        lib.bind(a.open, "freexl_open");
        lib.bind(a.selectActiveWorksheet, "freexl_select_active_worksheet");
        lib.bind(a.worksheetDimensions, "freexl_worksheet_dimensions");
        lib.bind(a.getCellValue, "freexl_get_cell_value");
        lib.bind(a.close, "freexl_close");
        return lib.ok() ? &a : nullptr;
    }();
    if (!api)
        throw AppError(QStringLiteral("无法读取XLS文件：未安装 FreeXL（libfreexl1）。"));
    return *api;
}
