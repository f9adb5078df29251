#pragma once

#include <libpq-fe.h>

// libpq, reached at its first use rather than loaded with the program: a desk on a file never
// needs it, and with it come Kerberos, LDAP and TLS, which the login would otherwise wait for.
// On a server the SQL driver has loaded it already.
struct PqApi {
    decltype(&::PQbackendPID) backendPID;
    decltype(&::PQstatus) status;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQtransactionStatus) transactionStatus;
    decltype(&::PQprepare) prepare;
    decltype(&::PQexecPrepared) execPrepared;
    decltype(&::PQexec) exec;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQftype) ftype;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQconsumeInput) consumeInput;
    decltype(&::PQnotifies) notifies;
};

// Throws AppError when libpq is not installed.
const PqApi &pq();
