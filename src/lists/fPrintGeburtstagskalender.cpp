/*
 * Asks for the class and the year of the birthday calendar: Execute fills both boxes, runs the
 * dialog and stores the choice in Klasse and Jahr, which are empty and -1 after a cancel.
 */
#include "lists/fPrintGeburtstagskalender.h"

#include "core/ZLProg.h"

#include <QComboBox>
#include <QDate>

TfrmPrintGeburtstagskalender::TfrmPrintGeburtstagskalender(QWidget *parent)
    : TListAuswahlDialog(QStringLiteral("frmPrintGeburtstagskalender"),
                         QLatin1Char(' ') + (gProg ? gProg->PName : QString()),
                         QStringLiteral("Geburtstagskalender drucken"), QString(), parent)
{
    cbKlassen = addBox(GruppenWort(), QStringLiteral("cbKlassen"));
    cbJahr = addBox(QStringLiteral("Jahr"), QStringLiteral("cbJahr"));
    cbJahr->setEditable(true);
}

void TfrmPrintGeburtstagskalender::Vorbereiten()
{
    cbKlassen->clear();
    cbKlassen->addItems({QStringLiteral("<Alle>"), QStringLiteral("<M>")});
    cbKlassen->addItems(DistinctValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), false));
    cbKlassen->setCurrentIndex(0);
    const int jahr = QDate::currentDate().year();
    cbJahr->clear();
    for (int y = jahr - 1; y <= jahr + 5; ++y)
        cbJahr->addItem(QString::number(y));
    // The years start with last year, so index 1 is the current one: in 2024 the box runs from
    // 2023 to 2029 and shows 2024.
    cbJahr->setCurrentIndex(1);
}

void TfrmPrintGeburtstagskalender::Uebernehmen(bool ok)
{
    if (!ok) {
        Jahr = -1;
        Klasse.clear();
        return;
    }
    bool number = false;
    Jahr = cbJahr->currentText().trimmed().toInt(&number);
    // The box is editable, so an entry such as "abc" or an empty one can arrive here and is
    // replaced by the current year.
    if (!number)
        Jahr = QDate::currentDate().year();
    // The entry is kept as shown, so all classes arrive as "<Alle>" and not as an empty string.
    Klasse = cbKlassen->currentText();
}

bool TfrmPrintGeburtstagskalender::Execute()
{
    Vorbereiten();
    const bool ok = run();
    Uebernehmen(ok);
    return ok;
}
