/*
 * Moves pupils who leave the school into the class "<AB>" instead of deleting them. Fuellen lists
 * the classes found in the database, the user ticks some, and btExecuteClick first reads the
 * pupils of all ticked classes through LeaversOfClass, then asks, and only then writes class by
 * class through MarkClassAsLeavers. What was read before the question is handed to the write as
 * the earlier state of each pupil. Each class leaves its lines on the result page, and classes
 * that were not completed are gathered in one closing message.
 */
#include "exchange/fSchuelerAbgang.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/DateEdit.h"
#include "records/ZLSchuelerDB.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Class value written for leavers. Fuellen leaves it out of the grid, so those who have already
// left are not offered again.
const QString kAB = QStringLiteral("<AB>");
// Not a class but the extra grid row for pupils marked by the field M; LeaversOfClass recognises
// it by this text.
const QString kM = QStringLiteral("<M>");
} // namespace

TfrmSchuelerAbgang::TfrmSchuelerAbgang(db::Connection &schule, QWidget *parent) : QDialog(parent), FDB(schule)
{
    setObjectName(QStringLiteral("frmSchuelerAbgang"));
    setWindowTitle(QStringLiteral("Schüler - Abgang"));
    resize(520, 520);
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Abgänger aussortieren"), QStringLiteral("lbTitel"), 1.3, this));
    pgc = ZLPages(haupt, this);

    tbsStart = ZLPage(pgc, QStringLiteral("tbsStart"), QStringLiteral("Start"));
    auto *sl = new QGridLayout(tbsStart);
    auto *text = ZLTextLabel(
        QStringLiteral(
            "Abgänger werden nicht gelöscht, sondern erhalten im Feld \"Klasse\" den Eintrag \"<AB>\".\n\n"
            "Führen Sie diesen Schritt immer vor dem Import neuer Schüler aus.\n\n"
            "Kreuzen Sie alle Abgangsklassen an und klicken Sie auf \"Ausführen\"."),
        QStringLiteral("lbInfo"), tbsStart);
    // Without this Qt might take the text for rich text and swallow "<AB>" as a tag.
    text->setTextFormat(Qt::PlainText);
    sl->addWidget(text, 0, 0, 1, 2);
    sg = new QTableWidget(0, 2, tbsStart);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setHorizontalHeaderLabels({QStringLiteral("Klasse"), QStringLiteral("AB")});
    sg->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    sg->setColumnWidth(1, 40);
    sg->verticalHeader()->hide();
    sl->addWidget(sg, 1, 0, 1, 2);
    auto *lbDatum = new QLabel(QStringLiteral("Abgangsdatum"), tbsStart);
    dtAbgangDatum = ui::newDateEdit(QStringLiteral("dtAbgangDatum"), tbsStart);
    dtAbgangDatum->setToolTip(QStringLiteral("Abgangsdatum für Klassen, bei denen Abgang (AB) angekreuzt ist"));
    lbDatum->setBuddy(dtAbgangDatum);
    sl->addWidget(lbDatum, 2, 0);
    sl->addWidget(dtAbgangDatum, 2, 1);
    auto *knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    btExecute = new QPushButton(QStringLiteral(" Ausführen"), tbsStart);
    btExecute->setObjectName(QStringLiteral("btExecute"));
    btCancel = new QPushButton(QStringLiteral("Abbrechen"), tbsStart);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    knoepfe->addWidget(btExecute);
    knoepfe->addWidget(btCancel);
    sl->addLayout(knoepfe, 3, 0, 1, 2);

    tbsErgebnis = ZLPage(pgc, QStringLiteral("tbsErgebnis"), QStringLiteral("Ergebnis"));
    auto *el = new QVBoxLayout(tbsErgebnis);
    MList = new QListWidget(tbsErgebnis);
    MList->setObjectName(QStringLiteral("MList"));
    el->addWidget(MList, 1);
    pgBar = new QProgressBar(tbsErgebnis);
    pgBar->setObjectName(QStringLiteral("pgBar"));
    el->addWidget(pgBar);
    btSchliessen = new QPushButton(QStringLiteral("S&chließen"), tbsErgebnis);
    btSchliessen->setObjectName(QStringLiteral("btClose"));
    btSchliessen->setToolTip(QStringLiteral("Fenster schließen"));
    el->addWidget(btSchliessen, 0, Qt::AlignRight);

    connect(btExecute, &QPushButton::clicked, this, [this] { btExecuteClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

// Rebuilds the grid completely: every row gets new items, so ticks from an earlier showing are
// gone and the date is today's again.
void TfrmSchuelerAbgang::Fuellen()
{
    pgc->setCurrentWidget(tbsStart);
    dtAbgangDatum->setDate(os::Clock::today());
    QStringList klassen;
    db::Rows q = FDB.query(QStringLiteral("SELECT Klasse FROM Schueler GROUP BY Klasse"));
    while (q.next()) {
        const QString k = q.value(0).toString();
        // A NULL class and an empty one are two groups in SQL but the same empty string here;
        // contains folds them into one row. LeaversOfClass looks for both again when that row is
        // ticked.
        if (k != kAB && !klassen.contains(k))
            klassen << k;
    }
    // Sorted here with the German comparison, as the query asks for no order.
    std::sort(klassen.begin(), klassen.end(),
              [](const QString &a, const QString &b) { return db::compareGerman(a, b) < 0; });
    // Added after sorting, so that the row for marked pupils comes last.
    klassen << kM;
    sg->setRowCount(int(klassen.size()));
    for (int r = 0; r < klassen.size(); ++r) {
        auto *name = new QTableWidgetItem(klassen.at(r));
        // Without the editable flag the name cannot be changed, which matters because
        // btExecuteClick uses the cell text as the class to search for.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        sg->setItem(r, 0, name);
        auto *ab = new QTableWidgetItem;
        ab->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        ab->setCheckState(Qt::Unchecked);
        sg->setItem(r, 1, ab);
    }
}

void TfrmSchuelerAbgang::execute()
{
    Fuellen();
    ui::Presenter::instance().execDialog(this);
}

QList<TSchuelerVorher> TfrmSchuelerAbgang::LeaversOfClass(const QString &klasse)
{
    // A pupil without the not-promoted flag counts as promoted; one marked as not promoted keeps his class.
    QString bedingung = QStringLiteral("(NV IS NULL OR NV<>:NVAlt)");
    db::Params p{{QStringLiteral("NVAlt"), true}};
    // Exactly one of three conditions is added to the first. For the class "5a" the result is (NV
    // IS NULL OR NV<>:NVAlt) AND (Klasse=:AltKlasse), with "5a" bound to AltKlasse.
    if (klasse == kM) {
        bedingung += QStringLiteral(" AND (M=:Mark)");
        p.insert(QStringLiteral("Mark"), true);
    } else if (klasse.isEmpty()) {
        // An SQL comparison with = is never true for NULL, so pupils without a class need the
        // separate IS NULL test.
        bedingung += QStringLiteral(" AND (Klasse IS NULL OR Klasse=:AltKlasse)");
        p.insert(QStringLiteral("AltKlasse"), QString());
    } else {
        bedingung += QStringLiteral(" AND (Klasse=:AltKlasse)");
        p.insert(QStringLiteral("AltKlasse"), klasse);
    }
    // These are the three fields that MarkClassAsLeavers writes. Both lists have to stay alike, or
    // a field would be written whose earlier value was not read.
    return SchuelerVorherLesen(FDB, bedingung, p,
                               {QStringLiteral("Abgangdatum"), QStringLiteral("Klasse"), QStringLiteral("NV")});
}

TSchuelerLauf TfrmSchuelerAbgang::MarkClassAsLeavers(const QList<TSchuelerVorher> &schueler, const QDate &datum)
{
    return SchuelerSchreiben(FDB, schueler,
                             {{QStringLiteral("Abgangdatum"), datum},
                              {QStringLiteral("Klasse"), kAB},
                              {QStringLiteral("NV"), false}},
                             QStringLiteral("Abgänger aussortieren"));
}

// The order of the steps matters: write protection and password come first, then reading, then the
// question. Up to the answer each exit leaves the data as it was.
bool TfrmSchuelerAbgang::btExecuteClick()
{
    if (FDB.isReadOnly() || (gProg && gProg->ReadOnly)) {
        ShowMessageDialog(this, QStringLiteral("Datenbank schreibgeschützt"),
                          QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt."), QStringLiteral("I"));
        return false;
    }
    if (gProg && !gProg->CheckPWAdmin())
        return false;
    // The pupils of the ticked classes as they stand before the question: another machine
    // may lock, delete or move one of them meanwhile; he is then left alone and named.
    QList<std::pair<QString, QList<TSchuelerVorher>>> klassen;
    // All ticked classes are read before the first one is written, so an error at this point can
    // truthfully be reported as nothing changed.
    try {
        for (int r = 0; r < sg->rowCount(); ++r)
            if (sg->item(r, 1)->checkState() == Qt::Checked)
                klassen.append({sg->item(r, 0)->text(), LeaversOfClass(sg->item(r, 0)->text())});
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler"), QStringLiteral("Es wurde nichts geändert.<br><br>") + MsgText(e.message()),
                          QStringLiteral("W"));
        return false;
    }
    ui::Presenter::instance().signal(QString());
    ui::MessageRequest frage;
    frage.title = ZLProgName();
    frage.content = QStringLiteral("Möchten Sie den Abgang (AB) jetzt durchführen?<br><br>Klicken Sie auf NEIN, wenn Sie "
                               "abbrechen wollen.<br>Klicken Sie nur auf JA, wenn Sie vorher eine Datensicherung "
                               "durchgeführt haben.");
    frage.icon = ui::Icon::Question;
    frage.buttons = QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")};
    // The answer 1 stands for "Ja", the first button; any other result ends the method without
    // writing.
    if (ui::Presenter::instance().showMessage(this, frage) != 1)
        return false;
    // Switched before the loop, because list and progress bar are on the result page.
    pgc->setCurrentWidget(tbsErgebnis);
    pgBar->setVisible(true);
    // One step per class, not per pupil: with three ticked classes the bar goes to 1, 2 and 3.
    pgBar->setRange(0, qMax(0, int(klassen.size())));
    pgBar->setValue(0);
    // Read once, so that all classes of this run get the same leaving date.
    const QDate datum = dtAbgangDatum->date();
    QStringList nichtAlle;
    for (int i = 0; i < klassen.size(); ++i) {
        const QString &klasse = klassen.at(i).first;
        const TSchuelerLauf lauf = MarkClassAsLeavers(klassen.at(i).second, datum);
        MList->addItem(QStringLiteral("Klasse ") + klasse + QStringLiteral("  Abgang am ") +
                       datum.toString(QStringLiteral("dd.MM.yyyy")));
        // The details also go into the list when the run was complete but GesperrtVorher has
        // entries. The closing message below takes up incomplete classes only.
        if (!lauf.vollstaendig() || !lauf.GesperrtVorher.isEmpty()) {
            const QStringList zeilen = lauf.Zeilen();
            for (const QString &z : zeilen)
                MList->addItem(QStringLiteral("    ") + z);
        }
        if (!lauf.vollstaendig()) {
            // The message is marked up with <b> and <br>, so the class name passes through
            // MsgText; a name like "<M>" contains angle brackets itself. The list above takes it
            // as it is.
            nichtAlle << QStringLiteral("<b>Klasse ") + MsgText(klasse) + QStringLiteral("</b><br>") + lauf.Bericht();
        }
        pgBar->setValue(i + 1);
        // An entry in Abbruch ends the whole run. With five ticked classes and a stop at i = 1,
        // the classes at 2, 3 and 4 are listed as not processed, in the list and in the message.
        if (!lauf.Abbruch.isEmpty()) {
            // Nothing more can be written now: the classes not reached are named.
            for (int k = i + 1; k < klassen.size(); ++k) {
                MList->addItem(QStringLiteral("Klasse ") + klassen.at(k).first + QStringLiteral("  nicht bearbeitet"));
                nichtAlle << QStringLiteral("<b>Klasse ") + MsgText(klassen.at(k).first) +
                                 QStringLiteral("</b>: nicht bearbeitet");
            }
            break;
        }
    }
    pgBar->setVisible(false);
    if (!nichtAlle.isEmpty())
        ShowMessageDialog(this, QStringLiteral("Nicht alle Abgänger eingetragen"), nichtAlle.join(QStringLiteral("<br><br>")),
                          QStringLiteral("W"), QStringLiteral("signal"));
    else
        ui::Presenter::instance().signal(QString());
    return true;
}
