#pragma once
// Forward declarations of the report engine's reports, data sources and preview,
// for headers that name them only by pointer or reference.

namespace report {
class DataSource;
class MemoryDataSource;
class PreparedReport;
class PreviewWidget;
class Report;
class SqlDataSource;
} // namespace report
