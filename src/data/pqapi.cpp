/*
 * Loads libpq once, at the first call, and binds the functions the program uses. The loading runs
 * once per process, as a static local's initialiser; its result, success or failure, is kept, so
 * after a failed load every call throws again without trying to load again.
 */
#include "data/pqapi.h"

#include "data/dberror.h"
#include "data/lazylibrary.h"

const PqApi &pq()
{
    static const PqApi *api = []() -> const PqApi * {
        // LazyLibrary has no destructor, so the library stays loaded once lib leaves scope and the
        // bound pointers stay usable.
        LazyLibrary lib("libpq.so.5", RTLD_NOW | RTLD_GLOBAL);
        // Static, so the returned pointer outlives the lambda.
        static PqApi a {};
        lib.bind(a.backendPID, "PQbackendPID");
        lib.bind(a.status, "PQstatus");
        lib.bind(a.resultStatus, "PQresultStatus");
        lib.bind(a.resultErrorField, "PQresultErrorField");
        lib.bind(a.resultErrorMessage, "PQresultErrorMessage");
        lib.bind(a.errorMessage, "PQerrorMessage");
        lib.bind(a.conninfoParse, "PQconninfoParse");
        lib.bind(a.conninfoFree, "PQconninfoFree");
        lib.bind(a.freemem, "PQfreemem");
        lib.bind(a.transactionStatus, "PQtransactionStatus");
        lib.bind(a.prepare, "PQprepare");
        lib.bind(a.execPrepared, "PQexecPrepared");
        lib.bind(a.exec, "PQexec");
        lib.bind(a.clear, "PQclear");
        lib.bind(a.ntuples, "PQntuples");
        lib.bind(a.nfields, "PQnfields");
        lib.bind(a.ftype, "PQftype");
        lib.bind(a.getisnull, "PQgetisnull");
        lib.bind(a.getvalue, "PQgetvalue");
        lib.bind(a.getlength, "PQgetlength");
        lib.bind(a.consumeInput, "PQconsumeInput");
        lib.bind(a.notifies, "PQnotifies");
        // If even one function is missing, the whole table counts as unusable.
        return lib.ok() ? &a : nullptr;
    }();
    if (!api)
        throw AppError(QStringLiteral("无法连接数据库服务器：未安装 PostgreSQL 客户端库（libpq5）。"));
    return *api;
}
