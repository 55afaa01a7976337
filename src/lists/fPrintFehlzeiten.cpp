/*
 * Lets the user set a period and a range of pupils before an absence list is printed, and keeps
 * the choice in the dialog object. Execute fills the controls, runs the dialog and then turns the
 * radio buttons into the Klasse field, in that order. In Klasse an empty string stands for all
 * classes and "<M>" for the marked pupils, otherwise it holds the class name. A cancel empties
 * Klasse as well, so a caller has to test the result of Execute before reading it.
 */
#include "lists/fPrintFehlzeiten.h"

#include "core/ZLDatum.h"
#include "core/ZLProg.h"
#include "records/ZLSchule.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
QDateEdit *dateEdit(const QString &name, QWidget *parent)
{
    return ui::newDateEdit(name, parent);
}
// A school day of the school settings is a real date only after day 10 of the calendar.
bool echtesDatum(const QDate &d)
{
    // The limit is 1900-01-09, ten days after 1899-12-30: that day is still refused, 1900-01-10 is
    // the first one accepted.
    return d.isValid() && d.toJulianDay() > QDate(1899, 12, 30).toJulianDay() + 10;
}
} // namespace

TfrmPrintFehlzeiten::TfrmPrintFehlzeiten(QWidget *parent)
    : TListAuswahlDialog(QStringLiteral("frmPrintFehlzeiten"), QLatin1Char(' ') + (gProg ? gProg->PName : QString()),
                         QStringLiteral("Fehlzeitenliste drucken"),
                         QStringLiteral("Einträge unter:\r\nSchüler>Schülerdaten>Fehlzeiten"), parent)
{
    eDatumVon = dateEdit(QStringLiteral("eDatumVon"), this);
    eDatumBis = dateEdit(QStringLiteral("eDatumBis"), this);
    auto *period = new QWidget(this);
    auto *h = new QHBoxLayout(period);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(eDatumVon);
    h->addWidget(new QLabel(QStringLiteral("bis"), period));
    h->addWidget(eDatumBis);
    addRow(new QLabel(QStringLiteral("Zeitraum"), this), period);
    rbKlasse = new QRadioButton(QStringLiteral(" Klasse"), this);
    rbKlasse->setObjectName(QStringLiteral("rbKlasse"));
    rbAlle = new QRadioButton(QStringLiteral(" alle Klassen"), this);
    rbAlle->setObjectName(QStringLiteral("rbAlle"));
    rbMark = new QRadioButton(QStringLiteral(" alle markierten Schüler (M)"), this);
    rbMark->setObjectName(QStringLiteral("rbMark"));
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    cbKlassen->setToolTip(QStringLiteral("Klasse auswählen"));
    addRow(rbKlasse, cbKlassen);
    addWide(rbAlle);
    addWide(rbMark);
    cbMW = new QCheckBox(QStringLiteral(" Jungen u. Mädchen trennen"), this);
    cbMW->setObjectName(QStringLiteral("cbMW"));
    addWide(cbMW);
    btOK->setText(QStringLiteral("&OK"));
    // The signal is sent on a change of state only, so Vorbereiten also sets the visibility of the
    // class box itself.
    connect(rbKlasse, &QRadioButton::toggled, cbKlassen, &QWidget::setVisible);
}

void TfrmPrintFehlzeiten::Vorbereiten(const QString &sTitle, const QString &sKlasse)
{
    lbFormular->setText(sTitle);
    const QDate heute = QDate::currentDate();
    // Start and end fall back separately: when the settings hold a real first day but no real last
    // day, only the end comes from SchuljahrEnd for today.
    eDatumVon->setDate(gSchule && echtesDatum(gSchule->DatErsterSchultagHJ) ? gSchule->DatErsterSchultagHJ
                                                                           : SchuljahrBegin(heute));
    eDatumBis->setDate(gSchule && echtesDatum(gSchule->DatLetzterSchultagHJ) ? gSchule->DatLetzterSchultagHJ
                                                                            : SchuljahrEnd(heute));
    // Emptied first so that a second call does not list the classes twice.
    cbKlassen->clear();
    cbKlassen->addItems(DistinctValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), false));
    if (sKlasse.isEmpty()) {
        rbAlle->setChecked(true);
        cbKlassen->setVisible(false);
    } else {
        rbKlasse->setChecked(true);
        cbKlassen->setVisible(true);
        // A class that is not in the list gives -1 from findText and so selects the first entry,
        // just as "*" does.
        const int k = sKlasse == QLatin1String("*") ? 0 : cbKlassen->findText(sKlasse);
        cbKlassen->setCurrentIndex(k >= 0 ? k : 0);
    }
}

void TfrmPrintFehlzeiten::Uebernehmen(bool ok)
{
    // A cancel is tested before the buttons, so a Klasse left from an earlier run does not survive
    // it.
    if (!ok || rbAlle->isChecked())
        Klasse.clear();
    else if (rbMark->isChecked())
        Klasse = QStringLiteral("<M>");
    else
        Klasse = cbKlassen->currentText();
}

// Reads the control itself, so unlike Klasse the date is not reset by a cancel.
QDate TfrmPrintFehlzeiten::DatumVon() const
{
    return eDatumVon->date();
}

QDate TfrmPrintFehlzeiten::DatumBis() const
{
    return eDatumBis->date();
}

bool TfrmPrintFehlzeiten::Execute(const QString &sTitle, const QString &sKlasse)
{
    Vorbereiten(sTitle, sKlasse);
    const bool ok = run();
    Uebernehmen(ok);
    return ok;
}
