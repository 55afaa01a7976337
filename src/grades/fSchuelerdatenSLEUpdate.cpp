/*
 * Enters one recommendation year and up to three dates for the pupils of a class in a single run.
 * Vorbereiten sets the class and fills the year list, Execute shows the dialog, and Ausfuehren
 * does the work behind btExecute. Control in Ausfuehren passes from the write protection through
 * the date fields, the admin check and the reading of the pupils to a question, and then to
 * SLEKlasseEintragen. FAusgefuehrt carries the outcome back to Execute, apart from the dialog's
 * own result.
 */
#include "grades/fSchuelerdatenSLEUpdate.h"

#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "grades/ZLSchulempfehlung.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "records/ZLSchule.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The field takes free text; the placeholder is a hint, not a check. Ausfuehren decides whether
// the text is a date.
QLineEdit *datumsfeld(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    e->setMaximumWidth(110);
    return e;
}
} // namespace

TfrmSchuelerdatenSLEUpdate::TfrmSchuelerdatenSLEUpdate(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmSchuelerdatenSLEUpdate"));
    setWindowTitle(ZLProgName());
    auto *lay = new QVBoxLayout(this);
    lbKlasse = new QLabel(this);
    lbKlasse->setObjectName(QStringLiteral("lbKlasse"));
    lbKlasse->setTextFormat(Qt::PlainText);
    QFont f = lbKlasse->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbKlasse->setFont(f);
    lay->addWidget(lbKlasse);
    auto *form = new QFormLayout;
    cbSchuljahr = new QComboBox(this);
    cbSchuljahr->setObjectName(QStringLiteral("cbSchuljahr"));
    eDatumTrendkonferenz = datumsfeld(this, "eDatumTrendkonferenz");
    eDatumKonferenz = datumsfeld(this, "eDatumKonferenz");
    eDatumElterngespraech = datumsfeld(this, "eDatumElterngespraech");
    form->addRow(QStringLiteral("Schuljahr der Empfehlung:"), cbSchuljahr);
    form->addRow(QStringLiteral("Datum Trendkonferenz:"), eDatumTrendkonferenz);
    form->addRow(QStringLiteral("Datum Empfehlungskonferenz:"), eDatumKonferenz);
    form->addRow(QStringLiteral("Datum Elterngespräch:"), eDatumElterngespraech);
    lay->addLayout(form);
    auto *hinweis = new QLabel(QStringLiteral("Leere Datumsfelder lassen die bisherigen Daten der Schüler unverändert."), this);
    hinweis->setWordWrap(true);
    lay->addWidget(hinweis);
    btExecute = ZLButton(QStringLiteral(" Ausführen"), QStringLiteral("btExecute"), this);
    btClose = ZLButton(QStringLiteral(" Abbrechen"), QStringLiteral("btClose"), this);
    ZLButtonRow(lay, {btExecute, btClose});
    // The dialog closes only when Ausfuehren returns true. After a typing mistake, a cancelled
    // question or a partial run it stays open with the entries still in place.
    connect(btExecute, &QPushButton::clicked, this, [this] {
        if (Ausfuehren())
            accept();
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Must run before Ausfuehren, which takes the class from FKlasse. It leaves the three date fields
// as they are.
void TfrmSchuelerdatenSLEUpdate::Vorbereiten(const QString &AKlasse)
{
    FKlasse = AKlasse;
    FAusgefuehrt = false;
    lbKlasse->setText((gSchule ? gSchule->Gruppenbezeichnung : QString()) + QLatin1Char(' ') + AKlasse);
    cbSchuljahr->clear();
    cbSchuljahr->addItem(QString());
    cbSchuljahr->addItems(SLESchuljahre(os::Clock::today().year()));
    // findText gives -1 when the school's year is not on offer. The selection then falls back to
    // index 0, the blank entry added first.
    const int i = gSchule ? cbSchuljahr->findText(gSchule->Schuljahr) : -1;
    cbSchuljahr->setCurrentIndex(i < 0 ? 0 : i);
}

bool TfrmSchuelerdatenSLEUpdate::Execute(const QString &AKlasse, const QString &AFeld)
{
    Q_UNUSED(AFeld);
    Vorbereiten(AKlasse);
    ui::Presenter::instance().execDialog(this);
    // The dialog result would not do here: a partial run leaves the window open, and cancelling it
    // afterwards still has to tell the caller that rows were changed.
    return FAusgefuehrt;
}

bool TfrmSchuelerdatenSLEUpdate::Ausfuehren()
{
    if ((gProg && gProg->ReadOnly) || FDB.isReadOnly()) {
        ShowPlainMessage(QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return false;
    }
    // A date that cannot be read is said, not silently left out.
    QDate daten[3];
    QLineEdit *felder[3] = {eDatumTrendkonferenz, eDatumKonferenz, eDatumElterngespraech};
    for (int i = 0; i < 3; ++i) {
        const QString text = felder[i]->text().trimmed();
        daten[i] = StrToDateDef(text);
        // Whether the field holds text separates the two cases of an invalid date: an empty field
        // means no entry, anything else is a mistake. The loop stops at the first mistake and puts
        // the cursor there.
        if (!text.isEmpty() && !daten[i].isValid()) {
            ShowMessageDialog(this, QStringLiteral("Ungültiges Datum"),
                              MsgText(text) + QStringLiteral(" ist kein gültiges Datum.<br><br>Bitte geben Sie das "
                                                             "Datum in der Form TT.MM.JJJJ ein oder lassen Sie das "
                                                             "Feld leer."),
                              QStringLiteral("W"));
            felder[i]->setFocus();
            return false;
        }
    }
    // Comes after the date check, so a mistyped date is reported before the admin check runs.
    // Without gProg the check is skipped.
    if (gProg && !gProg->CheckPWAdmin())
        return false;
    // The pupils as they stand before the question: one another machine locks,
    // deletes or changes meanwhile is left alone and named.
    QList<TSchuelerVorher> schueler;
    try {
        schueler = SLEKlasseLesen(FDB, FKlasse);
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Lesen der Daten"), MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    // 1 stands for the first button, "Ausführen". Nothing has been written up to here, so another
    // answer leaves the data untouched.
    if (ShowQuestionDialog(this, QStringLiteral("Klasse ") + FKlasse + QStringLiteral(": Schülerdaten ändern?"),
                           QStringLiteral("Möchten Sie die Daten jetzt bei allen Schülern der ausgewählten Klasse "
                                          "eintragen<br><br>Betroffene Schüler: ") +
                               QString::number(schueler.size()),
                           QStringLiteral("Ausführen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    btExecute->setEnabled(false);
    btClose->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The order of daten follows felder: trend conference, recommendation conference, talk with
    // the parents. Changing one array without the other would put dates into the wrong columns.
    const TSchuelerLauf lauf = SLEKlasseEintragen(FDB, schueler, cbSchuljahr->currentText(), daten[0], daten[1], daten[2]);
    QApplication::restoreOverrideCursor();
    btExecute->setEnabled(true);
    btClose->setEnabled(true);
    if (!lauf.vollstaendig()) {
        // With 23 of 25 pupils written, the report names the trouble and the window stays open,
        // yet FAusgefuehrt is true because rows did change.
        FAusgefuehrt = !lauf.Geschrieben.isEmpty();
        ShowMessageDialog(this, QStringLiteral("Nicht alle Schülerdaten geändert"), lauf.Bericht(), QStringLiteral("W"),
                          QStringLiteral("signal"));
        return false;
    }
    QApplication::beep();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    FAusgefuehrt = true;
    return true;
}
