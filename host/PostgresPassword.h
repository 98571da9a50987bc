#pragma once
// The password verifier of a PostgreSQL role, made on the client by libpq
// (PQencryptPasswordConn) over the open connection of a QSqlDatabase of the
// QPSQL driver, so that `ALTER ROLE ... PASSWORD` sends the verifier and
// never the password: as psql's \password does, the password does not reach
// the server's statement log or its network traffic. libpq asks the server
// for its password_encryption and makes exactly the verifier the server
// would (SCRAM-SHA-256 with SASLprep of the password, or MD5), so any
// password the server takes works, non-ASCII ones included.

#include <QString>

class QSqlDatabase;

// The verifier of `password` for `role`; empty with the reason in `error`
// when the connection is no open PostgreSQL one or libpq refuses.
QString PostgresPasswordVerifier(const QSqlDatabase& connection, const QString& role,
                                 const QString& password, QString& error);
