#pragma once
// The SCRAM-SHA-256 password verifier as PostgreSQL stores it
// ("SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>", RFC 5802 and
// RFC 7677), made on the client so that `ALTER ROLE ... PASSWORD` sends the
// verifier and never the password: as psql's \password does, the password
// does not reach the server's statement log or its network traffic.
// Built on QMessageAuthenticationCode and QCryptographicHash (PBKDF2 with
// HMAC-SHA-256 written out over them, one 32-byte block).
//
// Only printable ASCII passwords are taken (ScramPasswordAcceptable): for
// them the server's SASLprep normalization changes nothing, so the verifier
// is exactly the server's.

#include <QByteArray>
#include <QString>

inline constexpr int ScramIterations = 4096;
inline constexpr int ScramSaltBytes = 16;

bool ScramPasswordAcceptable(const QString& password);
// With a fresh random salt.
QString ScramSha256Verifier(const QString& password);
QString ScramSha256Verifier(const QString& password, const QByteArray& salt, int iterations);
