/*
 * Lets the user type absence counts for one pupil and stores them as rows while the window stays
 * open for the next entry. Vorbereiten loads the pupil and the reason list; FehlzeitSpeichern
 * checks the controls, hands one filled record to FehlzeitEinfuegen and then empties the counts.
 * Vorbereiten has to run before the window is shown, because the pupil's ID, the period and the
 * counter of stored rows are set there. Eingabefolge gives the one field order that both the tab
 * chain and the Return key follow. Accepting, rejecting and closing the window all run through
 * done, which asks about counts not yet stored.
 */
#include "grades/fFehlzeiten.h"

#include "grades/ZLFehlzeiten.h"

#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "core/fDLGAuswahldatenDBEdit.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <tuple>

namespace {
const QString kUnbekannt = QStringLiteral("<unbekannt>");
const QString kFehlgrund = QStringLiteral("FEHLGRUND");
} // namespace

TfrmFehlzeiten::TfrmFehlzeiten(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmFehlzeiten"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Eintrag Fehlzeiten"), QStringLiteral("lbTitel"), 1.3, this));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setTextFormat(Qt::PlainText);
    haupt->addWidget(lbName);

    // Builds one count field. The hint is more than a tooltip: FehlzeitSpeichern quotes it in its
    // error message to tell the user which of the six fields holds the bad number.
    auto edit = [this](const char *name, const QString &hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        e->setMaxLength(8);
        e->setAlignment(Qt::AlignCenter);
        // Digits and one decimal mark; "," is taken as well as "." whatever the locale.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), e));
        // updateExecute reads all six fields and btExecute, which do not exist yet while the
        // fields are being built. Giving a field a text before the constructor has created them
        // all would fire this signal too early.
        connect(e, &QLineEdit::textChanged, this, &TfrmFehlzeiten::updateExecute);
        return e;
    };
    auto *raster = new QGridLayout;
    raster->addWidget(new QLabel(QStringLiteral("Datum"), this), 0, 0);
    eDatum = new QLineEdit(this);
    eDatum->setObjectName(QStringLiteral("eDatum"));
    eDatum->setMaxLength(10);
    raster->addWidget(eDatum, 0, 1);
    btHelp = ZLButton(QStringLiteral("?"), QStringLiteral("btHelp"), this);
    raster->addWidget(btHelp, 0, 2);
    raster->addWidget(new QLabel(QStringLiteral("entschuldigt"), this), 1, 1, Qt::AlignCenter);
    raster->addWidget(new QLabel(QStringLiteral("unentschuldigt"), this), 1, 2, Qt::AlignCenter);
    eFTGE = edit("eFTGE", QStringLiteral("Anzahl Fehltage (entschuldigt)"));
    eFTGUE = edit("eFTGUE", QStringLiteral("Anzahl Fehltage (unentschuldigt)"));
    eFSTE = edit("eFSTE", QStringLiteral("Anzahl Fehlstunden (entschuldigt)"));
    eFSTUE = edit("eFSTUE", QStringLiteral("Anzahl Fehlstunden (unentschuldigt)"));
    eVSPE = edit("eVSPE", QStringLiteral("Anzahl Verspätungen (entschuldigt)"));
    eVSPUE = edit("eVSPUE", QStringLiteral("Anzahl Verspätungen (unentschuldigt)"));
    const std::tuple<QString, QLineEdit *, QLineEdit *> zeilen[] = {{QStringLiteral("Fehltage"), eFTGE, eFTGUE},
                                                                    {QStringLiteral("Fehlstunden"), eFSTE, eFSTUE},
                                                                    {QStringLiteral("Verspätungen"), eVSPE, eVSPUE}};
    // Rows 0 and 1 hold the date and the column heads. The loop fills rows 2 to 4 and leaves r at
    // 5 for the reason list; the free text follows in row 6.
    int r = 2;
    for (const auto &[text, e, ue] : zeilen) {
        raster->addWidget(new QLabel(text, this), r, 0);
        raster->addWidget(e, r, 1);
        raster->addWidget(ue, r, 2);
        ++r;
    }
    raster->addWidget(new QLabel(QStringLiteral("Grund"), this), r, 0);
    eGrundKZ = new QComboBox(this);
    eGrundKZ->setObjectName(QStringLiteral("eGrundKZ"));
    raster->addWidget(eGrundKZ, r, 1, 1, 2);
    btFehlzeitenGruende = ZLButton(QStringLiteral("..."), QStringLiteral("btFehlzeitenGruende"), this,
                                   QStringLiteral("Liste \"Grund\" bearbeiten"));
    raster->addWidget(btFehlzeitenGruende, r, 3);
    ++r;
    eGrund = new QLineEdit(this);
    eGrund->setObjectName(QStringLiteral("eGrund"));
    eGrund->setMaxLength(200);
    raster->addWidget(eGrund, r, 1, 1, 3);
    haupt->addLayout(raster);

    auto *unten = new QHBoxLayout;
    btExecute = ZLButton(QStringLiteral(" Eintragen"), QStringLiteral("btExecute"), this,
                         QStringLiteral("Fehlzeiten speichern"));
    btClose = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btClose"), this);
    unten->addWidget(btExecute);
    unten->addStretch();
    unten->addWidget(btClose);
    haupt->addLayout(unten);

    // Tab follows the entry order; the small helper buttons come last.
    QWidget *vorher = nullptr;
    for (QWidget *w : Eingabefolge() + QList<QWidget *>{btExecute, btClose, btFehlzeitenGruende, btHelp}) {
        if (vorher)
            setTabOrder(vorher, w);
        vorher = w;
    }
    for (QWidget *w : Eingabefolge())
        w->installEventFilter(this);
    connect(btExecute, &QPushButton::clicked, this, [this] { FehlzeitSpeichern(); });
    // accept makes execute return true even when nothing was stored, whereas Escape or the
    // window's close button rejects and counts only if a row was stored.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btFehlzeitenGruende, &QPushButton::clicked, this, [this] {
        DLGAuswahldatenEdit(kFehlgrund, QStringLiteral("Fehlzeiten-Grund"));
        FillGruende();
    });
    connect(btHelp, &QPushButton::clicked, this, [this] {
        ShowMessageDialog(
            this, QStringLiteral("Hilfe Datumseingabe"),
            QStringLiteral("<B>schnelle Datumseingabe (mögliche Eingaben):</B><BR><BR>TT.MM.JJJJ   oder   "
                           "TT,MM,JJJJ<BR>TT.MM.JJ<BR><BR>TTMMJJJJ      (Eingaben ohne Punkte möglich)<BR>TTMMJJ<BR>TTMM "
                           "       (nur Tag und Monat + Jahr wie letzte Eingabe)<BR>TT        (nur Tag + Monat und Jahr "
                           "wie letzte Eingabe)<BR><BR>Leertaste   (= gleiches Datum wie letzte Eingabe)<BR>Plustaste   (= "
                           "letzte Eingabe plus 1 Tag)<BR><BR>Nach Beträtigen der ENTER-Taste wird die Eingabe in "
                           "gültiges Datum umgewandelt."),
            QStringLiteral("I"));
    });
    updateExecute();
}

bool TfrmFehlzeiten::execute(int pid, const QDate &von, const QDate &bis)
{
    if (gProg && gProg->ReadOnly) {
        ShowPlainMessage(
            QStringLiteral("Die Datenbank ist schreibgeschützt. Veränderungen sind zur Zeit nicht möglich."));
        return false;
    }
    if (!Vorbereiten(pid, von, bis))
        return false;
    // Rows are stored while the window is open, so a rejected dialog can still have changed the
    // data; FGespeichert makes sure the caller hears of it.
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    return ok || FGespeichert > 0;
}

// Returns false after a message when the pupil is gone or the query fails, and execute then does
// not show the window. The date and the reason list are left untouched in that case.
bool TfrmFehlzeiten::Vorbereiten(int pid, const QDate &von, const QDate &bis)
{
    FPID = pid;
    FVon = von;
    FBis = bis;
    // Counts the rows of this opening only; without the reset a second execute on the same object
    // would report rows stored in the first.
    FGespeichert = 0;
    try {
        db::Rows q = FDB.query(QStringLiteral("SELECT Name, Vorname, Klasse FROM Schueler WHERE ID = :ID"),
                                {{QStringLiteral("ID"), pid}});
        if (!q.next()) {
            ShowMessageDialog(this, QStringLiteral("Eintrag Fehlzeiten"),
                              QStringLiteral("Der Schüler ist nicht mehr vorhanden."), QStringLiteral("W"));
            return false;
        }
        lbName->setText(q.value(0).toString() + QStringLiteral(", ") + q.value(1).toString() +
                        QStringLiteral("   ") + q.value(2).toString());
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"));
        return false;
    }
    eDatum->setText(os::Clock::today().toString(QStringLiteral("dd.MM.yyyy")));
    FillGruende();
    eDatum->setFocus();
    return true;
}

void TfrmFehlzeiten::FillGruende()
{
    QStringList eintraege;
    if (gOptions)
        gOptions->AuswahldatenSetStringsKZName(eintraege, kFehlgrund, QString());
    eGrundKZ->clear();
    eGrundKZ->addItem(kUnbekannt);
    eGrundKZ->addItems(eintraege);
    eGrundKZ->setCurrentIndex(0);
}

// Works on the text in place. Input that gives no valid date stays as typed, so the user can mend
// it and FehlzeitSpeichern can quote it in its message.
void TfrmFehlzeiten::DatumVervollstaendigen()
{
    const QDate d = StrToDateInput(eDatum->text(), FVon, FBis);
    if (d.isValid())
        eDatum->setText(d.toString(QStringLiteral("dd.MM.yyyy")));
}

// Checks the date first, then the six counts in field order, and stops at the first one that
// cannot be read with the focus on it. Each early return leaves the typed values in place; only a
// stored row clears the counts and returns true.
bool TfrmFehlzeiten::FehlzeitSpeichern()
{
    TFehlzeitEintrag e;
    e.SchuelerID = FPID;
    // Read again from the text, because a click on "Eintragen" does not pass through
    // DatumVervollstaendigen.
    e.Datum = StrToDateInput(eDatum->text(), FVon, FBis);
    if (!e.Datum.isValid()) {
        // Stored without a date the row would fall outside every range and count nowhere.
        ShowMessageDialog(this, QStringLiteral("Ungültiges Datum"),
                          QStringLiteral("Das Datum \"") + MsgText(eDatum->text()) +
                              QStringLiteral("\" kann nicht gelesen werden. Es wurde nichts gespeichert."),
                          QStringLiteral("W"));
        eDatum->setFocus();
        return false;
    }
    // The position in this array is the index in e.Werte, so the order must match what
    // FehlzeitEinfuegen expects there.
    QLineEdit *felder[] = {eFTGE, eFTGUE, eFSTE, eFSTUE, eVSPE, eVSPUE};
    bool etwas = false;
    for (size_t i = 0; i < 6; ++i) {
        // The validator lets any run of digits, dots and commas through, for example "1,,5", so
        // the text still has to be parsed here.
        const std::optional<double> v = FehlzeitZahl(felder[i]->text());
        if (!v) {
            ShowMessageDialog(this, QStringLiteral("Ungültige Zahl"),
                              QStringLiteral("\"") + MsgText(felder[i]->text()) +
                                  QStringLiteral("\" ist keine Zahl (") + MsgText(felder[i]->toolTip()) +
                                  QStringLiteral("). Es wurde nichts gespeichert."),
                              QStringLiteral("W"));
            felder[i]->setFocus();
            return false;
        }
        e.Werte[i] = *v;
        etwas = etwas || *v != 0;
    }
    // A row whose six counts are all 0 is not stored and gives no message.
    if (!etwas)
        return false;
    // Index 0 is the unknown reason and -1 means no selection; both store an empty code. Otherwise
    // the first character of the entry is the code, so an entry starting with K stores "K".
    e.GrundKZ = eGrundKZ->currentIndex() <= 0 ? QString() : eGrundKZ->currentText().left(1);
    e.Grund = eGrund->text();
    try {
        const TSchuelerStand stand = FehlzeitEinfuegen(FDB, e);
        if (stand != TSchuelerStand::Frei) {
            // The counts stay in the window; nothing was stored.
            ShowMessageDialog(this, QStringLiteral("Nicht gespeichert"),
                              SchuelerStandText(stand) + QStringLiteral("<br><br>Die Fehlzeit wurde nicht eingetragen."),
                              QStringLiteral("W"), QStringLiteral("signal"));
            return false;
        }
    } catch (const db::Error &err) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler: FZI"), MsgText(err.message()), QStringLiteral("W"));
        return false;
    }
    ++FGespeichert;
    for (QLineEdit *f : felder)
        f->clear();
    eGrundKZ->setCurrentIndex(0);
    eDatum->setText(e.Datum.toString(QStringLiteral("dd.MM.yyyy")));
    // Without a complete period there is nothing to compare with. With 01.02. to 28.02. shown, a
    // row of 01.03. gets the notice, while one of 28.02. is inside because both ends count.
    if (FVon.isValid() && FBis.isValid() && (e.Datum < FVon || e.Datum > FBis))
        // Stored, but the list behind the window will not show it.
        ShowMessageDialog(this, QStringLiteral("Außerhalb des angezeigten Zeitraums"),
                          QStringLiteral("Die Fehlzeit vom <b>%1</b> wurde gespeichert. Sie liegt außerhalb des "
                                         "angezeigten Zeitraums %2 bis %3 und erscheint deshalb nicht in der Liste.")
                              .arg(e.Datum.toString(QStringLiteral("dd.MM.yyyy")), FVon.toString(QStringLiteral("dd.MM.yyyy")),
                                   FBis.toString(QStringLiteral("dd.MM.yyyy"))),
                          QStringLiteral("W"));
    else
        PlaySoundResource(QStringLiteral("signal"));
    eDatum->setFocus();
    return true;
}

QList<QWidget *> TfrmFehlzeiten::Eingabefolge() const
{
    return {eDatum, eFTGE, eFTGUE, eFSTE, eFSTUE, eVSPE, eVSPUE, eGrundKZ, eGrund};
}

// A count that cannot be read is treated as unsaved as well, so done does not drop it silently.
// Fields holding just 0 are not, since FehlzeitSpeichern would store no row for them.
bool TfrmFehlzeiten::UngespeicherteWerte() const
{
    for (QLineEdit *f : {eFTGE, eFTGUE, eFSTE, eFSTUE, eVSPE, eVSPUE}) {
        const std::optional<double> v = FehlzeitZahl(f->text());
        if (!v || *v != 0)
            return true;
    }
    return false;
}

// Only a visible window asks, so closing a dialog prepared without showing brings up no question.
// Choice 1 stores and then closes, 2 drops the counts and closes; any other result, "Abbrechen"
// included, leaves the window open.
void TfrmFehlzeiten::done(int r)
{
    if (isVisible() && UngespeicherteWerte()) {
        const int wahl = ShowChoiceDialog(
            this, QStringLiteral("Fehlzeiten speichern?"),
            QStringLiteral("Die eingegebenen Fehlzeiten für ") + MsgText(lbName->text().simplified()) +
                QStringLiteral(" sind noch nicht gespeichert."),
            QStringLiteral("Speichern|Nicht speichern|Abbrechen"));
        if (wahl == 1 && !FehlzeitSpeichern())
            return;  // the reason was said; the values stay for mending
        if (wahl != 1 && wahl != 2)
            return;
    }
    QDialog::done(r);
}

// Goes by text, not by value, so "0" enables the button too; FehlzeitSpeichern then decides
// whether there is a row to store.
void TfrmFehlzeiten::updateExecute()
{
    bool text = false;
    for (QLineEdit *f : {eFTGE, eFTGUE, eFSTE, eFSTUE, eVSPE, eVSPUE})
        text = text || !f->text().isEmpty();
    btExecute->setEnabled(text);
}

bool TfrmFehlzeiten::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == eDatum)
                DatumVervollstaendigen();
            // Return moves on to the next field; in the last one it stores the row,
            // as "Eintragen" would, and starts the next one in the date field.
            const QList<QWidget *> folge = Eingabefolge();
            // For eDatum the index is 0 and the focus goes to eFTGE. For eGrund it is 8 of 9
            // fields, 8 + 1 < 9 fails, and the row is stored or the focus returns to the counts.
            const qsizetype i = folge.indexOf(static_cast<QWidget *>(watched));
            if (i >= 0 && i + 1 < folge.size()) {
                folge.at(i + 1)->setFocus(Qt::TabFocusReason);
            } else if (btExecute->isEnabled()) {
                FehlzeitSpeichern();
            } else {
                // Nothing counted yet: back to the first count.
                eFTGE->setFocus(Qt::TabFocusReason);
            }
            // Swallowed here, so QDialog does not also take Return as a press of its default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
