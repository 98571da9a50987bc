#include "PostgresPassword.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cstring>
#include <libpq-fe.h>

QString PostgresPasswordVerifier(const QSqlDatabase& connection, const QString& role,
                                 const QString& password, QString& error) {
    // The QPSQL driver hands out its libpq connection as a PGconn pointer
    // (named "PGconn*" or "pg_conn*", after the Qt version).
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    const char* type = handle.isValid() ? handle.typeName() : "";
    if (std::strcmp(type, "PGconn*") != 0 && std::strcmp(type, "pg_conn*") != 0) {
        error = QStringLiteral("the connection is no PostgreSQL connection of libpq");
        return QString();
    }
    PGconn* pg = *static_cast<PGconn* const*>(handle.constData());
    if (!pg || PQstatus(pg) != CONNECTION_OK) {
        error = QStringLiteral("the connection is not open");
        return QString();
    }
    // The connection's client encoding is UTF-8 (the driver sets it).
    const QByteArray utf8 = password.toUtf8();
    const QByteArray user = role.toUtf8();
    char* made = PQencryptPasswordConn(pg, utf8.constData(), user.constData(), nullptr);
    if (!made) {
        error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        if (error.isEmpty())
            error = QStringLiteral("libpq could not make the password verifier");
        return QString();
    }
    const QString verifier = QString::fromLatin1(made);
    PQfreemem(made);
    return verifier;
}
