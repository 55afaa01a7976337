#pragma once
// Passwords are kept as salted PBKDF2-SHA256 hashes:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"
// A stored value without that prefix is an old clear-text entry; it is still
// accepted, and compared in constant time like a hash.

#include <QString>

namespace zlpassword {

// The count for new hashes; stored hashes name their own count.
inline constexpr int DefaultIterations = 600000;

// A new salted hash of the password in the stored form above.
QString HashPassword(const QString &password, int iterations = DefaultIterations);
// True when the stored value (hash or clear text) is non-empty and matches.
bool VerifyPassword(const QString &typed, const QString &stored);
bool IsPasswordHash(const QString &stored);
// True when the stored value is clear text or a hash with fewer iterations than
// new hashes get: it is to be replaced by a new hash after the next correct entry.
bool NeedsRehash(const QString &stored);

}  // namespace zlpassword
