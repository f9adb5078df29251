#include "core/xlsxapi.h"

#include "data/dberror.h"

#include <dlfcn.h>

namespace {

template <typename F> void bind(void *lib, F &to, const char *name, bool &ok)
{
    to = reinterpret_cast<F>(dlsym(lib, name));
    ok = ok && to != nullptr;
}

} // namespace

const XlsxApi &xlsx()
{
    static const XlsxApi *api = []() -> const XlsxApi * {
        // Kept to itself: the member import's XLSX reader brings a minizip of its own.
        void *lib = dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static XlsxApi a {};
        bool ok = true;
        bind(lib, a.workbookNewOpt, "workbook_new_opt", ok);
        bind(lib, a.workbookAddFormat, "workbook_add_format", ok);
        bind(lib, a.workbookAddWorksheet, "workbook_add_worksheet", ok);
        bind(lib, a.workbookClose, "workbook_close", ok);
        bind(lib, a.formatSetBold, "format_set_bold", ok);
        bind(lib, a.formatSetNumFormat, "format_set_num_format", ok);
        bind(lib, a.worksheetSetColumn, "worksheet_set_column", ok);
        bind(lib, a.worksheetWriteString, "worksheet_write_string", ok);
        bind(lib, a.worksheetWriteNumber, "worksheet_write_number", ok);
        bind(lib, a.worksheetWriteDatetime, "worksheet_write_datetime", ok);
        bind(lib, a.strerror, "lxw_strerror", ok);
        return ok ? &a : nullptr;
    }();
    if (!api)
        throw AppError(QStringLiteral("无法导出XLSX文件：未安装 libxlsxwriter。"));
    return *api;
}
