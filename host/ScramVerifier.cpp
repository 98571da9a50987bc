/*
 * Computes a SCRAM-SHA-256 verifier locally, without a server connection. The password and salt
 * are stretched into one salted key, from which the stored key and the server key are derived; the
 * text joins these with the iteration count and the salt.
 */
#include "ScramVerifier.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

QByteArray Hmac(const QByteArray& key, const QByteArray& message) {
    // Qt takes the message first and the key second, the reverse of this function's order.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// PBKDF2-HMAC-SHA-256 for one output block (32 bytes, what SCRAM uses).
QByteArray SaltedPassword(const QByteArray& password, const QByteArray& salt, int iterations) {
    // The block number 1 follows the salt as four big-endian bytes. The explicit length is needed
    // because the literal begins with a zero byte.
    QByteArray u = Hmac(password, salt + QByteArray("\x00\x00\x00\x01", 4));
    QByteArray result = u;
    // Starts at 1 because the first round is done above.
    for (int i = 1; i < iterations; ++i) {
        u = Hmac(password, u);
        for (qsizetype b = 0; b < result.size(); ++b)
            result[b] = static_cast<char>(result[b] ^ u[b]);
    }
    return result;
}

} // namespace

bool ScramPasswordAcceptable(const QString& password) {
    if (password.isEmpty())
        return false;
    for (const QChar c : password)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

QString ScramSha256Verifier(const QString& password) {
    QByteArray salt(ScramSaltBytes, Qt::Uninitialized);
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& byte : salt)
        byte = static_cast<char>(random->bounded(256));
    return ScramSha256Verifier(password, salt, ScramIterations);
}

QString ScramSha256Verifier(const QString& password, const QByteArray& salt, int iterations) {
    // toLatin1 replaces characters outside Latin-1, so different passwords could give one key;
    // ScramPasswordAcceptable's range of 0x20 to 0x7e converts without loss.
    const QByteArray salted = SaltedPassword(password.toLatin1(), salt, iterations);
    const QByteArray clientKey = Hmac(salted, QByteArrayLiteral("Client Key"));
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = Hmac(salted, QByteArrayLiteral("Server Key"));
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}
