#pragma once
// Shared data for the list-engine tests: pupils of several classes, a resolver
// answering the program's names, and a reader for the text of a PDF.

#include "platform/report/DataSource.h"
#include "platform/report/Report.h"

#include <QStringList>
#include <memory>

namespace kvtest {

// `perClass` pupils in each of the given classes, named "Name<class><n>".
std::unique_ptr<report::MemoryDataSource> pupils(const QStringList &classes, int perClass);

// The sample class list over `perClass` pupils of each class, answered like the program does.
struct ClassList {
    report::Report report;
    std::unique_ptr<report::MemoryDataSource> source;
    explicit ClassList(int perClass,
                       const QStringList &classes = {QStringLiteral("5a"), QStringLiteral("5b")});
};

// Answers Schule.Schulname, Auswahl.Titel, Datum and PName like the program does.
report::Report::Resolver programResolver();

// Texts of each prepared page, joined with "\n".
QStringList preparedTexts(const report::PreparedReport &prepared);

// Text shown on each page of a PDF written by the engine (content streams
// decoded through the fonts' ToUnicode maps).
QStringList pdfPageTexts(const QByteArray &pdf);

QString reportFixture(const QString &name);

// Copies an output file into the folder named by KV_REPORT_KEEP, when set, to look at it.
void keepForLook(const QString &path);

} // namespace kvtest
