#pragma once
// Forward declarations of the database layer's classes, for headers that name them
// only by pointer or reference.

namespace db {
class Connection;
class Dialect;
class Rows;
} // namespace db
