#include "core/ZLPasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace zlpassword {

namespace {
const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kHashBytes = 32;
constexpr int kMaxIterations = 10000000;

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int bytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, quint64(bytes));
}
}  // namespace

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(kPrefix + QLatin1Char('$'));
}

QString HashPassword(const QString &password, int iterations)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = derive(password, salt, iterations, kHashBytes);
    return kPrefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool VerifyPassword(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (!IsPasswordHash(stored)) {
        // Old clear entry: compare digests so the comparison time does not depend on the text.
        return equalConstantTime(QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256),
                                 QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256));
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || hash.decoded.isEmpty() || salt.decoded.isEmpty())
        return false;
    return equalConstantTime(derive(typed, salt.decoded, iterations, int(hash.decoded.size())), hash.decoded);
}

}  // namespace zlpassword
