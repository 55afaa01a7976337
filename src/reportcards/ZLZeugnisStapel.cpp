/*
 * Runs one change over many report cards: a list of a half-year's cards is filled and ticked, and
 * every ticked card is then handled on its own, so one failure leaves the cards stored before it
 * in place. A derived window sets FSchuljahr and FHalbjahr, calls ListeFuellen, passes its change
 * to Lauf and hands the results to Zusammenfassen. Lauf calls ZeugnisStapelAendern card by card
 * and gets a status back instead of an exception for database and standard errors. FLaeuft and
 * FAbbrechen link the run with the keyboard and the buttons, which get their turn between two
 * cards.
 */
#include "reportcards/ZLZeugnisStapel.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "core/ZLText.h"
#include "platform/db/Connection.h"
#include "platform/wp/Document.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// The card's ID and its full designation are kept as item data because the visible text varies: it
// may lack class and birth date or carry the "(gesperrt)" suffix.
constexpr int RolleZID = Qt::UserRole;
constexpr int RolleName = Qt::UserRole + 1;
} // namespace

// Order matters here: read, check the lock, parse the document, and only then open the
// transaction, change, serialise and write. A return or exception after the transaction has begun
// leaves it without a commit, so deletions made by the change do not stay behind without the
// matching document.
TStapelErgebnis ZeugnisStapelAendern(db::Connection &c, int zid, const TKartenAenderung &aenderung)
{
    // Status starts as Fehler, so a path that returns early with only the message set counts as
    // failed. Success has to be set explicitly.
    TStapelErgebnis e;
    e.ZID = zid;
    try {
        // Read before the card's transaction: a connection lost after the read is
        // offered for reconnecting at the next statement, and the write compares with it.
        TZeugnisRepository repo(c);
        const std::optional<TZeugnisZeile> zeile = repo.loadById(zid);
        // An optional hook between reading and writing. Whatever it does to the row happens after
        // zeile was taken, so the comparison in the later write has to notice it.
        if (TZeugnisRepository::NachDemLesen())
            TZeugnisRepository::NachDemLesen()(zid);
        // A row that exists but has another form type is reported like a missing one, since the
        // change expects a report-card document.
        if (!zeile || zeile->Formulartyp != QLatin1String("KVZ")) {
            e.Status = TStapelStatus::Fehlt;
            e.Fehler = QStringLiteral("Zeugnis nicht vorhanden");
            return e;
        }
        // Ends early for a card already locked when read. A lock set after this point is caught by
        // the write below, which reports it through gesperrt().
        if (zeile->MLock) {
            e.Status = TStapelStatus::Gesperrt;
            e.Fehler = QStringLiteral("Zeugnis gesperrt");
            return e;
        }
        wp::Document doc;
        QString fehler;
        // A document that loads without error but is empty is refused too; otherwise the change
        // would work on nothing and its result could replace the stored card. In that case fehler
        // may be blank, hence the substitute text.
        if (!ZeugnisDokumentLaden(doc, zeile->Zeugnisdaten, &fehler) || doc.isEmpty()) {
            e.Fehler = fehler.isEmpty() ? QStringLiteral("Das Zeugnisdokument kann nicht gelesen werden") : fehler;
            return e;
        }
        db::Transaction t(c);
        // Filled by the change with header columns and written by the same call as the document,
        // so both are stored or neither.
        db::Params kopf;
        aenderung(c, *zeile, doc, kopf);
        // No bytes means the document could not be turned into its stored form. Returning here
        // keeps an empty value from being written over the card.
        const QByteArray daten = ZeugnisDokumentDaten(doc, &fehler);
        if (daten.isEmpty()) {
            e.Fehler = fehler;
            return e;
        }
        // The data as read goes along with the new data: the write compares it with what is stored
        // now and leaves a card alone that was altered in between.
        const TKartenSchreibErgebnis geschrieben = repo.schreiben(zid, zeile->Zeugnisdaten, daten, kopf);
        if (!geschrieben.geschrieben()) {
            // What the change deleted goes back with it.
            e.Status = geschrieben.gesperrt()                         ? TStapelStatus::Gesperrt
                       : geschrieben.status == TKarteSchreiben::Fehlt ? TStapelStatus::Fehlt
                                                                      : TStapelStatus::Fehler;
            e.Fehler = geschrieben.Grund;
            return e;
        }
        // The status follows the commit. If the commit throws, the card ends as Fehler in the
        // handler below and is not counted as changed.
        t.commit();
        e.Status = TStapelStatus::Geaendert;
    } catch (const db::Error &err) {
        // The program's own sentence (a lost connection named as such), not the engine's.
        e.Status = TStapelStatus::Fehler;
        e.Fehler = err.message();
        // Only a database error can end the whole run. Other exceptions, as below, concern this
        // one card, and the run goes on with the next.
        e.LaufEnde = LaufAbbrechen(err);
    } catch (const std::exception &err) {
        e.Status = TStapelStatus::Fehler;
        e.Fehler = FehlerText(err);
    }
    return e;
}

TLaufFuss LaufFuss(QWidget *parent, QBoxLayout *column, QBoxLayout *haupt, const QIcon &icon, const QString &text,
                   const QString &objectName)
{
    TLaufFuss f;
    f.pgBar = ZLHiddenProgress(column, QStringLiteral("pgBar"), parent);
    auto *knoepfe = new QHBoxLayout;
    f.btHelp = new QPushButton(QIcon::fromTheme(QStringLiteral("help-contents")), QStringLiteral("Hilfe"), parent);
    f.btHelp->setObjectName(QStringLiteral("btHelp"));
    f.btAusfuehren = new QPushButton(icon, text, parent);
    f.btAusfuehren->setObjectName(objectName);
    f.btAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), parent);
    f.btAbbrechen->setObjectName(QStringLiteral("btAbbrechen"));
    f.btAbbrechen->setVisible(false);
    f.btClose = new QPushButton(QStringLiteral("Schlie\u00DFen"), parent);
    f.btClose->setObjectName(QStringLiteral("btClose"));
    // The row's order differs from the order of creation above: "Abbrechen" stands left of the
    // start button but was made after it. Moving the constructor calls to match the row would
    // alter the tab chain.
    knoepfe->addWidget(f.btHelp);
    knoepfe->addStretch(1);
    knoepfe->addWidget(f.btAbbrechen);
    knoepfe->addWidget(f.btAusfuehren);
    knoepfe->addWidget(f.btClose);
    haupt->addLayout(knoepfe);
    return f;
}

// ListeFuellen reads the columns by position (0 = ID to 5 = Geburtsdatum), so a change to the
// SELECT list must be made there as well. orderBy goes into the statement as text, not as a bound
// value, and must be a finished SQL expression.
QString ZeugnisStapelSql(const QString &klasse, const QString &orderBy)
{
    QStringList sql{QStringLiteral("SELECT z.ID, z.Name, z.Vorname, z.MLock, z.Klasse, z.Geburtsdatum"),
                    QStringLiteral("FROM Zeugnisse z"),
                    QStringLiteral("WHERE z.Schuljahr=:Schuljahr"), QStringLiteral("AND z.Halbjahr=:Halbjahr"),
                    QStringLiteral("AND (z.Formulartyp=:ZFormulartyp)")};
    // "<M>" is matched exactly, "<Alle>" in any case, and anything else is taken as a class name.
    // "7a" adds the condition on z.Klasse, while "<alle>" adds none and leaves :Klasse out.
    // ListeFuellen repeats this choice for the values, and both must agree or a placeholder and
    // its value no longer pair up.
    if (klasse == QLatin1String("<M>"))
        sql << QStringLiteral("AND (z.M=:Mark)");
    else if (klasse.toUpper() != QLatin1String("<ALLE>"))
        sql << QStringLiteral("AND z.Klasse=:Klasse");
    sql << QStringLiteral("ORDER BY ") + orderBy;
    return sql.join(QLatin1Char('\n'));
}

// Builds the shared frame only. The start and help buttons are not connected here, so the derived
// window has to do that, and it puts its own controls into werkzeug().
TfrmZeugnisStapel::TfrmZeugnisStapel(db::Connection &c, const QString &ausfuehrenText, QWidget *parent)
    : QDialog(parent), FDB(c)
{
    setWindowTitle(QStringLiteral(" ") + ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    lbTitel = ZLTitleLabel(QString(), QStringLiteral("lbTitel"), 1.3, this);
    haupt->addWidget(lbTitel);
    auto *spalten = new QHBoxLayout;
    haupt->addLayout(spalten, 1);
    auto *links = new QVBoxLayout;
    spalten->addLayout(links, 2);
    clZeugnisAuswahl = new QListWidget(this);
    clZeugnisAuswahl->setObjectName(QStringLiteral("clZeugnisAuswahl"));
    links->addWidget(clZeugnisAuswahl, 1);
    const ZLTickRow zeile = ZLAddTickRow(*links, this, QStringLiteral("btAlle"), QStringLiteral("btKein"),
                                         QStringLiteral("Alle"), QStringLiteral("Kein"));
    btAlle = zeile.all;
    btKein = zeile.none;
    lbAnzahl = zeile.count;
    pnWerkzeug = new QWidget(this);
    pnWerkzeug->setObjectName(QStringLiteral("pnWerkzeug"));
    spalten->addWidget(pnWerkzeug, 3);

    // With haupt as both column and main layout, the progress bar lies across the full width,
    // directly above the buttons.
    const TLaufFuss fuss = LaufFuss(this, haupt, haupt, QIcon(), ausfuehrenText, QStringLiteral("btAusfuehren"));
    pgBar = fuss.pgBar;
    btHelp = fuss.btHelp;
    btAusfuehren = fuss.btAusfuehren;
    btAbbrechen = fuss.btAbbrechen;
    btClose = fuss.btClose;
    // Push buttons in a QDialog are auto-default, so Enter could trigger one of them, even the
    // start of a run. Switching this off leaves them to a click or to the key press on the focused
    // button.
    for (QPushButton *b : {btHelp, btAusfuehren, btAbbrechen, btClose, btAlle, btKein})
        b->setAutoDefault(false);

    // itemChanged fires for changes of text, icon and flags too, not only for ticks. Code that
    // alters many items therefore blocks the list's signals and calls UpdateAuswahl once
    // afterwards.
    connect(clZeugnisAuswahl, &QListWidget::itemChanged, this, [this] { UpdateAuswahl(); });
    connect(clZeugnisAuswahl, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        PreviewZeugnisID(FDB, item->data(RolleZID).toInt(), QString(), QString());
    });
    connect(btAlle, &QPushButton::clicked, this, [this] { AlleAnkreuzen(true); });
    connect(btKein, &QPushButton::clicked, this, [this] { AlleAnkreuzen(false); });
    connect(btAbbrechen, &QPushButton::clicked, this, [this] { Abbrechen(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(920, 600);
}

// Parts that are blank or invalid drop out together with their label: "Muster, Anna" with class "
// 7a " and no valid date gives "Muster, Anna (Klasse 7a)", and with neither part the name stands
// without brackets.
QString ZeugnisStapelEintrag(const QString &name, const QString &klasse, const QDate &geburtsdatum)
{
    QStringList wo;
    if (!klasse.trimmed().isEmpty())
        wo << QStringLiteral("Klasse ") + klasse.trimmed();
    if (geburtsdatum.isValid())
        wo << QStringLiteral("geb. ") + geburtsdatum.toString(QStringLiteral("dd.MM.yyyy"));
    return wo.isEmpty() ? name : name + QStringLiteral(" (") + wo.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Returns the number of entries, locked cards included, so it can exceed AnzahlAusgewaehlt. After
// a database error the message is shown, and the entries read up to then stay in the list and in
// the count.
int TfrmZeugnisStapel::ListeFuellen(const QString &klasse, bool mitKlasse)
{
    FKlasse = klasse;
    // Holds until the method returns, which is why UpdateAuswahl is called directly at the end.
    // The view still follows, because the blocker silences the list widget and not its model.
    const QSignalBlocker still(clZeugnisAuswahl);
    clZeugnisAuswahl->clear();
    const db::Dialect &d = FDB.dialect();
    db::Params p{{QStringLiteral("Schuljahr"), FSchuljahr},
                 {QStringLiteral("Halbjahr"), FHalbjahr},
                 {QStringLiteral("ZFormulartyp"), QStringLiteral("KVZ")}};
    // Same three-way choice as in ZeugnisStapelSql, here for the bound values.
    if (klasse == QLatin1String("<M>"))
        p.insert(QStringLiteral("Mark"), true);
    else if (klasse.toUpper() != QLatin1String("<ALLE>"))
        p.insert(QStringLiteral("Klasse"), klasse);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int n = 0;
    try {
        db::Rows q = FDB.query(ZeugnisStapelSql(klasse, d.germanOrder(QStringLiteral("z.Name")) + QStringLiteral(", ") +
                                                             d.germanOrder(QStringLiteral("z.Vorname")) +
                                                             QStringLiteral(", z.ID")),
                                p);
        while (q.next()) {
            const int zid = q.value(0).toInt();
            const QString name = q.value(1).toString() + QStringLiteral(", ") + q.value(2).toString();
            const bool gesperrt = q.value(3).toBool();
            // The summary names each card so that namesakes stay apart, whatever the list shows.
            const QString eintrag = ZeugnisStapelEintrag(name, q.value(4).toString(), q.value(5).toDate());
            const QString text = mitKlasse ? eintrag : name;
            auto *item = new QListWidgetItem(clZeugnisAuswahl);
            item->setData(RolleZID, zid);
            item->setData(RolleName, eintrag);
            if (gesperrt) {
                // Shown so nobody wonders where the card went; never changed here.
                item->setText(text + QStringLiteral("   (gesperrt)"));
                item->setIcon(QIcon::fromTheme(QStringLiteral("object-locked")));
                // A new QListWidgetItem is user-checkable by default, so the flag has to be taken
                // away. Its absence is what marks a locked card for AnzahlAusgewaehlt,
                // AlleAnkreuzen, Ankreuzen and Lauf.
                item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
            } else {
                item->setText(text);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // Setting a state is what makes the box appear. A freshly filled list thus starts
                // with its unlocked cards ticked.
                item->setCheckState(Qt::Checked);
            }
            ++n;
        }
    } catch (const db::Error &e) {
        ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), MsgText(e.message()), QStringLiteral("W"));
    }
    QApplication::restoreOverrideCursor();
    UpdateAuswahl();
    return n;
}

int TfrmZeugnisStapel::AnzahlAusgewaehlt() const
{
    int n = 0;
    // Adds the condition as 0 or 1. Of three cards, one ticked, one unticked and one locked, the
    // result is 1.
    for (int i = 0; i < clZeugnisAuswahl->count(); ++i)
        n += clZeugnisAuswahl->item(i)->checkState() == Qt::Checked &&
             (clZeugnisAuswahl->item(i)->flags() & Qt::ItemIsUserCheckable);
    return n;
}

void TfrmZeugnisStapel::AlleAnkreuzen(bool an)
{
    {
        // The enclosing braces end the blocking before UpdateAuswahl. Without the blocker, ticking
        // 30 cards would recount the whole list up to 30 times.
        const QSignalBlocker still(clZeugnisAuswahl);
        for (int i = 0; i < clZeugnisAuswahl->count(); ++i) {
            QListWidgetItem *item = clZeugnisAuswahl->item(i);
            if (item->flags() & Qt::ItemIsUserCheckable)
                item->setCheckState(an ? Qt::Checked : Qt::Unchecked);
        }
    }
    UpdateAuswahl();
}

// An ID that is not in the list, or belongs to a locked card, changes nothing.
void TfrmZeugnisStapel::Ankreuzen(int zid, bool an)
{
    for (int i = 0; i < clZeugnisAuswahl->count(); ++i) {
        QListWidgetItem *item = clZeugnisAuswahl->item(i);
        if (item->data(RolleZID).toInt() == zid && (item->flags() & Qt::ItemIsUserCheckable))
            item->setCheckState(an ? Qt::Checked : Qt::Unchecked);
    }
    UpdateAuswahl();
}

bool TfrmZeugnisStapel::ausfuehrbar() const
{
    return AnzahlAusgewaehlt() > 0;
}

// Virtual, so a tool can tie further controls to the selection; ticks, refills and the end of a
// run lead here. The start button needs both a tick and no run in progress.
void TfrmZeugnisStapel::UpdateAuswahl()
{
    const int n = AnzahlAusgewaehlt();
    const bool ok = ausfuehrbar();
    if (ok) {
        lbAnzahl->setText(QString::number(n) + QLatin1Char(' ') +
                          (n == 1 ? QStringLiteral(" Zeugnis ausgew\u00E4hlt") : QStringLiteral(" Zeugnisse ausgew\u00E4hlt")));
        lbAnzahl->setStyleSheet(QStringLiteral("color: black;"));
    } else {
        lbAnzahl->setText(QStringLiteral("Bitte Zeugnisse ankreuzen"));
        lbAnzahl->setStyleSheet(QStringLiteral("color: red;"));
    }
    btAusfuehren->setEnabled(ok && !FLaeuft);
}

void TfrmZeugnisStapel::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close the window on Escape. During a run the key only sets the flag that Lauf
    // looks at before the next card.
    if (event->key() == Qt::Key_Escape && FLaeuft) {
        FAbbrechen = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

QList<TStapelErgebnis> TfrmZeugnisStapel::Lauf(const TKartenAenderung &aenderung)
{
    // The ticked items are gathered before the first card, so the set is fixed for the whole run.
    // These are pointers into the list: it must not be cleared or refilled until the loop is over.
    QList<QListWidgetItem *> items;
    for (int i = 0; i < clZeugnisAuswahl->count(); ++i) {
        QListWidgetItem *item = clZeugnisAuswahl->item(i);
        if (item->checkState() == Qt::Checked && (item->flags() & Qt::ItemIsUserCheckable))
            items << item;
    }
    QList<TStapelErgebnis> out;
    FLaeuft = true;
    // Cleared at each start, since a request left from an earlier run would mark the first card,
    // and with it the rest, as Abgebrochen.
    FAbbrechen = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Events are processed during the run, so these controls are disabled to keep a click from
    // starting a second run or changing the ticks. btAbbrechen is left out because it has to stay
    // usable.
    const QList<QWidget *> gesperrt{clZeugnisAuswahl, btAlle, btKein, btAusfuehren, btClose, pnWerkzeug};
    for (QWidget *w : gesperrt)
        w->setEnabled(false);
    btAbbrechen->setVisible(true);
    pgBar->setRange(0, int(items.size()));
    pgBar->setValue(0);
    pgBar->setVisible(true);
    bool laufEnde = false; // a failure no further card can pass: the rest stay as they are
    for (int i = 0; i < items.size(); ++i) {
        const int zid = items.at(i)->data(RolleZID).toInt();
        TStapelErgebnis e;
        // Cards after a stop still get a result, so the list returned is as long as the selection.
        // With five cards and Escape pressed during the second, cards 3 to 5 come back as
        // Abgebrochen.
        if (FAbbrechen || laufEnde) {
            e.ZID = zid;
            e.Status = TStapelStatus::Abgebrochen;
        } else {
            e = ZeugnisStapelAendern(FDB, zid, aenderung);
            // The card that met the failure keeps its own status and message; only those after it
            // become Abgebrochen.
            laufEnde = e.LaufEnde;
        }
        // ZeugnisStapelAendern knows only the ID and leaves Name empty, so the designation comes
        // from the list entry.
        e.Name = items.at(i)->data(RolleName).toString();
        out << e;
        pgBar->setValue(i + 1);
        // Lets the progress bar repaint and delivers waiting key presses and clicks. Without it,
        // neither Escape nor "Abbrechen" would take effect before the last card.
        QApplication::processEvents();
    }
    pgBar->setVisible(false);
    btAbbrechen->setVisible(false);
    for (QWidget *w : gesperrt)
        w->setEnabled(true);
    QApplication::restoreOverrideCursor();
    // Must come before UpdateAuswahl, which would otherwise disable the start button again. That
    // call also corrects the blanket enabling above if no tick is left.
    FLaeuft = false;
    UpdateAuswahl();
    return out;
}

void TfrmZeugnisStapel::Zusammenfassen(const QList<TStapelErgebnis> &ergebnisse, const QString &titel,
                                       const QString &text)
{
    int geaendert = 0, abgebrochen = 0;
    QStringList gesperrt, fehler;
    for (const TStapelErgebnis &e : ergebnisse) {
        // Names and reasons go through MsgText before they are joined with the tags of the
        // message.
        const QString wer = MsgText(e.Name);
        switch (e.Status) {
        case TStapelStatus::Geaendert: ++geaendert; break;
        case TStapelStatus::Abgebrochen: ++abgebrochen; break;
        case TStapelStatus::Gesperrt:
            gesperrt << wer + QStringLiteral(" (") + MsgText(e.Fehler) + QLatin1Char(')');
            break;
        // A missing card is listed among the failures, with its reason after the name.
        case TStapelStatus::Fehlt:
        case TStapelStatus::Fehler: fehler << wer + QStringLiteral(": ") + MsgText(e.Fehler); break;
        }
    }
    // Success needs every result to be Geaendert; a single locked or cancelled card leads to the
    // detailed message. An empty list meets the condition as well (0 equals 0).
    if (geaendert == ergebnisse.size()) {
        ShowMessageDialog(this, titel, text, QStringLiteral("I"), QStringLiteral("signal"));
        return;
    }
    // Groups without cards are left out. For ten cards with seven changed, one locked and two
    // cancelled, the message gives the count of seven, then the two cancelled, then the locked one
    // by name, and no error part.
    QString inhalt = CountText(geaendert, QStringLiteral("Zeugnis ge\u00E4ndert."), QStringLiteral("Zeugnisse ge\u00E4ndert."));
    if (abgebrochen > 0)
        inhalt += QStringLiteral("<br><br><b>Abgebrochen, nicht ge\u00E4ndert: %1</b>").arg(abgebrochen);
    if (!gesperrt.isEmpty())
        inhalt += QStringLiteral("<br><br><b>Gesperrt, nicht ge\u00E4ndert (%1):</b><br>").arg(gesperrt.size()) +
                  gesperrt.join(QStringLiteral("<br>"));
    if (!fehler.isEmpty())
        inhalt += QStringLiteral("<br><br><b>Fehler, unver\u00E4ndert (%1):</b><br>").arg(fehler.size()) +
                  fehler.join(QStringLiteral("<br>"));
    // Only real failures raise the message to "W"; locked or cancelled cards alone keep it at "I".
    ShowMessageDialog(this, QStringLiteral("Nicht alle Zeugnisse ge\u00E4ndert"), inhalt,
                      fehler.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"), QStringLiteral("signal"));
}

void ZeugnisseAendernHilfe(QWidget *owner, bool verschieben)
{
    // The shared opening breaks off in mid-sentence after "mit ". Both branches below continue
    // that sentence, so each must begin with words that fit it grammatically.
    QString text = QStringLiteral(
        "Bei ZLS Klarventa werden die Zeugnisse am Bildschirm direkt in die Formulare hineingeschrieben. Sie k\u00F6nnen "
        "dadurch bereits beim Schreiben jederzeit das vollst\u00E4ndige Druckergebnis sehen.<br><br>Damit dies m\u00F6glich "
        "ist, werden die Zeugnisformulare jeweils beim Anlegen von neuen Zeugnissen \u00FCber \"Zeugnisse>Neue Zeugnisse "
        "anlegen\" festgelegt und bleiben danach genau in dieser Form gespeichert.<br><br>\u00DCber die "
        "\u00C4nderungsfunktionen in diesem Fenster k\u00F6nnen bei Bedarf nachtr\u00E4gliche \u00C4nderungen an bereits "
        "angelegten Zeugnissen vorgenommen werden. Diese \u00C4nderungen gelten f\u00FCr die ausgew\u00E4hlten Zeugnisse.<br><br>"
        "Wenn Sie ihre Zeugnisformulare grunds\u00E4tzlich \u00E4ndern m\u00F6chten, k\u00F6nnen Sie mit ");
    if (verschieben)
        text += QStringLiteral(
            "der im Programm eingebauten Textverarbeitung eigene Formularvorlagen erstellen. (Schule>Formulare...)<br><br>Wenn "
            "Sie das Formular komplett wechseln m\u00F6chten, m\u00FCssen Sie die betreffenden Zeugnisse neu angelegen (Bitte "
            "Anleitung beachten)<br><br>\u00C4nderungen der Schriftarten wirken nur in Formularvorlagen, die mit den "
            "entsprechenden Stilvorlagen gestaltet wurden und solange beim Schreiben in den Textfeldern keine individuellen "
            "Textformatierungen vorgenommen wurden.<br><br>Durch \u00C4nderung der Seiter\u00E4nder k\u00F6nnen Sie "
            "zus\u00E4tzlichen Platz zum Schreiben gewinnen oder die Formulare an den vorhandenen Drucker anpassen.<br><br>");
    else
        text += QStringLiteral(
            "dem im Programm eingebauten Formulareditor eigene Formularvorlagen erstellen. (Schule>Formulare...)<br><br>Wenn "
            "Sie das Formular komplett wechseln m\u00F6chten, m\u00FCssen Sie die betreffenden Zeugnisse neu "
            "angelegen.<br><br>");
    text += QStringLiteral("<b>Vor g\u00F6\u00DFeren \u00C4nderungen sollten Sie zur Sicherheit immer eine aktuelle "
                           "Datensicherung anlegen</b>");
    ShowMessageDialog(owner, QStringLiteral("Nachtr\u00E4gliche \u00C4nderungen an Zeugnisformularen durchf\u00FChren"), text,
                      QStringLiteral("I"));
}
