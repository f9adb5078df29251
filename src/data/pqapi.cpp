#include "data/pqapi.h"

#include "data/dberror.h"

#include <dlfcn.h>

namespace {

template <typename F> void bind(void *lib, F &to, const char *name, bool &ok)
{
    to = reinterpret_cast<F>(dlsym(lib, name));
    ok = ok && to != nullptr;
}

} // namespace

const PqApi &pq()
{
    static const PqApi *api = [] () -> const PqApi * {
        void *lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_GLOBAL);
        if (!lib)
            return nullptr;
        static PqApi a {};
        bool ok = true;
        bind(lib, a.backendPID, "PQbackendPID", ok);
        bind(lib, a.status, "PQstatus", ok);
        bind(lib, a.resultStatus, "PQresultStatus", ok);
        bind(lib, a.resultErrorField, "PQresultErrorField", ok);
        bind(lib, a.resultErrorMessage, "PQresultErrorMessage", ok);
        bind(lib, a.errorMessage, "PQerrorMessage", ok);
        bind(lib, a.conninfoParse, "PQconninfoParse", ok);
        bind(lib, a.conninfoFree, "PQconninfoFree", ok);
        bind(lib, a.freemem, "PQfreemem", ok);
        bind(lib, a.transactionStatus, "PQtransactionStatus", ok);
        bind(lib, a.prepare, "PQprepare", ok);
        bind(lib, a.execPrepared, "PQexecPrepared", ok);
        bind(lib, a.exec, "PQexec", ok);
        bind(lib, a.clear, "PQclear", ok);
        bind(lib, a.ntuples, "PQntuples", ok);
        bind(lib, a.nfields, "PQnfields", ok);
        bind(lib, a.ftype, "PQftype", ok);
        bind(lib, a.getisnull, "PQgetisnull", ok);
        bind(lib, a.getvalue, "PQgetvalue", ok);
        bind(lib, a.getlength, "PQgetlength", ok);
        return ok ? &a : nullptr;
    }();
    if (!api)
        throw AppError(QStringLiteral("无法连接数据库服务器：未安装 PostgreSQL 客户端库（libpq5）。"));
    return *api;
}
