/*
 * Turns passwords into salted PBKDF2 hashes and checks typed passwords against stored entries.
 * Hashing and checking share one derivation step, so a check repeats the stored entry's own salt
 * and iteration count and compares the resulting bytes. Nothing is kept between calls; all that a
 * check needs stands in the stored string.
 */
#include "core/ZLPasswordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <openssl/evp.h>

namespace zlpassword {

namespace {
const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kHashBytes = 32;
constexpr int kMaxIterations = 10000000;

// Collects the differing bits of all bytes in diff instead of stopping at the first mismatch, so
// the time does not tell how many leading bytes agree. Only a difference in length returns early.
bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

// An empty result means that the derivation failed; VerifyPassword relies on this and refuses it.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int bytes)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(bytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), bytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return QByteArray();
    return out;
}

// The iteration count of a stored hash; 0 when the value is no valid hash.
int iterationsOf(const QString &stored)
{
    if (!stored.startsWith(kPrefix + QLatin1Char('$')))
        return 0;
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return 0;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The upper limit keeps a damaged entry from making a check run almost endlessly; a number too
    // large for int already fails in toInt.
    return ok && iterations >= 1 && iterations <= kMaxIterations ? iterations : 0;
}
}  // namespace

bool NeedsRehash(const QString &stored)
{
    // Clear text yields 0 iterations here and so falls below the default, just like a hash with
    // 100000.
    return !stored.isEmpty() && iterationsOf(stored) < DefaultIterations;
}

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
    const int iterations = iterationsOf(stored);
    if (iterations == 0)
        return false;
    const QStringList parts = stored.split(QLatin1Char('$'));
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || hash.decoded.isEmpty() || salt.decoded.isEmpty())
        return false;
    // The derived length follows the stored hash, so the comparison is always between equal
    // lengths.
    const QByteArray derived = derive(typed, salt.decoded, iterations, int(hash.decoded.size()));
    return !derived.isEmpty() && equalConstantTime(derived, hash.decoded);
}

}  // namespace zlpassword
