#pragma once
// What the programs that test the shipped templates share: the sample report-card
// templates, the program's resources, what a finished card must not show, and a
// presenter left without problems after every row.

#include "support/SchoolDatabase.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace mustervorlagen {

// The five sample report-card templates, as the archive names them.
QStringList musterVorlagen();

// Every resource file of the program, so whatever is added later is read too.
void alleRessourcen();

// What a finished card must not show: placeholders, a word twice, a sentence broken
// at an empty field.
QStringList maengel(const QString &text);

kvtest::SchoolDatabase::Where where();

class MustervorlagenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
};

} // namespace mustervorlagen
