/*
 * Carries the common flow of the import windows: pick a source file, read it into a staging table,
 * preview the rows and take them over by staging ID. A derived window supplies the reading and the
 * takeover as functions, and this class puts locking, stopping, messages and page changes around
 * them. TBVorschau holds the rows, and dsVorschau shows them and is told by Neu() when they have
 * changed. The derived class must have created the widgets and called VorschauTabelle before
 * execute, which uses them unchecked.
 */
#include "exchange/fImportVorschau.h"

#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "exchange/fImportMessage.h"
#include "platform/db/Connection.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Presenter.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kImportKategorie = QStringLiteral("PROGRAMM");
const QString kImportAlle = QStringLiteral("<Alle>");

// The name cell draws the taken-over marker at its right edge.
class ImportNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        // The check state comes from column 1 of the same row, although the delegate sits on
        // column 2. The base class paints first so that the icon lies on top; with a right edge at
        // 99 it covers x 81 to 96.
        if (index.model()->index(index.row(), 1).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ui::themeIcon(QStringLiteral("dialog-ok-apply"))
                .paint(p, QRect(option.rect.right() - 18, option.rect.top() + 2, 16, 16));
    }
};

} // namespace

// Creates no widgets; their pointers may not be used until the derived class has set them. The
// window owns the staging object but keeps only a reference to the school connection, which must
// outlive it.
TfrmImportVorschau::TfrmImportVorschau(db::Connection &schule, std::unique_ptr<TImportStaging> staging,
                                       const QString &tabelle, const QString &kuerzel, int notenbuch, int zaehlerAb,
                                       QWidget *parent)
    : QDialog(parent), FTableNameVorschau(tabelle), TBVorschau(std::move(staging)), FSchule(schule),
      FLauf(new TImportLauf(this)), FKuerzel(kuerzel), FNotenbuch(notenbuch), FZaehlerAb(zaehlerAb)
{
}

TfrmImportVorschau::~TfrmImportVorschau()
{
}

void TfrmImportVorschau::QuelleBauen(QWidget *seite, const QStringList &eintraege)
{
    cbDatenformat = new QComboBox(seite);
    cbDatenformat->setObjectName(QStringLiteral("cbDatenformat"));
    cbDatenformat->addItems(eintraege);
    btImportFileSelect = new QPushButton(QStringLiteral(" Datei auswählen"), seite);
    btImportFileSelect->setObjectName(QStringLiteral("btImportFileSelect"));
}

void TfrmImportVorschau::ZeichensatzBauen(QWidget *seite)
{
    lbZeichensatz = new QLabel(QStringLiteral("Zeichensatz dBase-Datei:"), seite);
    lbZeichensatz->setObjectName(QStringLiteral("lbZeichensatz"));
    cbZeichensatzDBF = new QComboBox(seite);
    cbZeichensatzDBF->setObjectName(QStringLiteral("cbZeichensatzDBF"));
    cbZeichensatzDBF->addItems({QStringLiteral("OEM"), QStringLiteral("ANSI")});
    cbZeichensatzDBF->setToolTip(QStringLiteral("Zeichensatz dBase-Datei:\r\n\r\nÄndern Sie diese Einstellung, wenn "
                                                "deutsche Umlaute falsch dargestellt werden."));
    lbImportFileName = new QLabel(seite);
    lbImportFileName->setObjectName(QStringLiteral("lbImportFileName"));
    lbImportFileName->setTextFormat(Qt::PlainText);
}

void TfrmImportVorschau::VorschauTabelle(TImportVorschauModel *model)
{
    dsVorschau = model;
    dbgDaten->setModel(dsVorschau);
    dbgDaten->setItemDelegateForColumn(2, new ImportNameDelegate(dbgDaten));
    dbgDaten->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDaten->setSelectionMode(QAbstractItemView::SingleSelection);
    // The lambda looks up btImportAlle when the signal arrives, so the button may be created after
    // this call but must exist before the first mark is set.
    connect(dsVorschau, &TImportVorschauModel::markChanged, this, [this] { btImportAlle->setEnabled(true); });
}

void TfrmImportVorschau::FussBauen(QVBoxLayout *haupt)
{
    auto *unten = new QHBoxLayout;
    lbZaehler = new QLabel(this);
    lbZaehler->setObjectName(QStringLiteral("lbZaehler"));
    unten->addWidget(lbZaehler);
    unten->addStretch(1);
    btClose = new QPushButton(QStringLiteral("Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    // In a QDialog push buttons are auto-default, so Enter in another field could otherwise press
    // this one and close the window.
    btClose->setAutoDefault(false);
    unten->addWidget(btClose);
    haupt->addLayout(unten);
}

void TfrmImportVorschau::Vorbereiten(const QString &datei)
{
    FImportFile = QFileInfo(datei).isFile() ? datei : QString();
    pgc->setCurrentWidget(tbsStart);
    FImportOrdner =
        gOptions ? gOptions->ReadDBString(kImportKategorie, QStringLiteral("ImportOrdner_") + FKuerzel, QString()) : QString();
    int index = gOptions ? gOptions->ReadDBInteger(kImportKategorie, QStringLiteral("ImportFormat_") + FKuerzel, 0) : 0;
    // The whole argument is compared, in any case of letters, so this is a marker and not a test
    // of a file's extension. It overrides the remembered format.
    if (datei.compare(QLatin1String(".ZLSNB"), Qt::CaseInsensitive) == 0)
        index = FNotenbuch;
    // A remembered index may not fit the present list: with four entries 7 becomes 3, and -1
    // becomes 0.
    cbDatenformat->setCurrentIndex(qBound(0, index, cbDatenformat->count() - 1));
    zaehlen(0);
    RefreshView();
}

bool TfrmImportVorschau::execute(const QString &datei)
{
    Vorbereiten(datei);
    const bool ok = ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
    return Abschliessen(ok);
}

bool TfrmImportVorschau::Abschliessen(bool mitSchliessen)
{
    TBVorschau->Schliessen();
    dsVorschau->Neu();
    if (!mitSchliessen)
        return false;
    if (gOptions) {
        // The keys end in FKuerzel, as in Vorbereiten, so windows with different endings remember
        // their source and folder separately; "N" gives ImportFormat_N.
        gOptions->WriteDBInteger(kImportKategorie, QStringLiteral("ImportFormat_") + FKuerzel, cbDatenformat->currentIndex());
        gOptions->WriteDBString(kImportKategorie, QStringLiteral("ImportOrdner_") + FKuerzel, FImportOrdner);
    }
    return true;
}

void TfrmImportVorschau::KopfAnzeigen()
{
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    lbImportFileName->setText(QFileInfo(FImportFile).isFile() ? QFileInfo(FImportFile).fileName() : QString());
    lbImportAnzahl->setText(QStringLiteral("Übernommen: %1 Datensätze").arg(FAnzahlImportOK));
    lbImportAnzahl->setVisible(FAnzahlImportOK > 0);
}

void TfrmImportVorschau::zaehlen(int n)
{
    FZaehler = n;
    // With FZaehlerAb at 100, 99 leaves the label empty and 100 shows "100". The repaint draws at
    // once, since a long run may not get back to the event loop soon.
    lbZaehler->setText(n >= FZaehlerAb ? QString::number(n) : QString());
    lbZaehler->repaint();
}

bool TfrmImportVorschau::stop()
{
    // Called before FMStop is read and outside the ||, so it runs at every check, and an FMStop
    // set during the call already counts.
    const bool escape = FLauf->Escape();
    return FMStop || escape;
}

void TfrmImportVorschau::busy(bool an)
{
    if (an)
        FLauf->Start();
    else
        FLauf->Ende();
    // The close button doubles as the cancel button during a run. At the end every widget in
    // FSperren is enabled, even one that was disabled before.
    btClose->setText(an ? QStringLiteral("Abbrechen") : QStringLiteral("Schließen"));
    for (QWidget *w : std::as_const(FSperren))
        w->setEnabled(!an);
}

bool TfrmImportVorschau::DateiWaehlen(QStringList filter, int erster)
{
    // Works on the caller's list by value. Filters A, B, C with erster 2 become C, A, B, and the
    // file dialog starts with the first; erster must be a valid index.
    filter.move(erster, 0);
    const QString gewaehlt = ui::Presenter::instance().openFileName(
        this, {QStringLiteral("Datendatei auswählen"), FImportOrdner, filter.join(QStringLiteral(";;"))});
    if (!gewaehlt.isEmpty()) {
        FImportFile = gewaehlt;
        FImportOrdner = QFileInfo(gewaehlt).absolutePath();
    }
    // After a cancel the earlier FImportFile still stands, so the result is true if that file
    // exists.
    return QFileInfo(FImportFile).isFile();
}

bool TfrmImportVorschau::VorschauOeffnen(const QString &fehlerTitel)
{
    FAnzahlImportOK = 0;
    zaehlen(0);
    QString fehler;
    if (TBVorschau->Oeffnen(&fehler))
        return true;
    ShowMessageDialog(this, fehlerTitel, MsgText(fehler), QStringLiteral("W"));
    return false;
}

void TfrmImportVorschau::Einlesen(const std::function<TLeseErgebnis()> &lesen, const std::function<void()> &fuellen)
{
    FMStop = false;
    busy(true);
    tbsStart->setEnabled(false);
    lbAchtung->hide();
    imgAchtung->hide();
    const TLeseErgebnis e = lesen();
    tbsStart->setEnabled(true);
    busy(false);
    if (!e.Titel.isEmpty())
        ShowMessageDialog(this, e.Titel, e.Meldung, QStringLiteral("I"), QStringLiteral("signal"));
    // Checked whether or not a message was shown, so rows that were read are previewed even when
    // lesen had something to report.
    if (TBVorschau->IsOpen() && TBVorschau->Anzahl() > 0) {
        // The filters are filled before the first row is selected, because filling them may change
        // which rows the model shows.
        fuellen();
        if (dsVorschau->rowCount() > 0)
            dbgDaten->setCurrentIndex(dsVorschau->index(0, 2));
        pgc->setCurrentWidget(tbsVorschau);
        ui::Presenter::instance().signal(QString());
    }
}

void TfrmImportVorschau::fillFilterList(QComboBox *box, const QString &spalte)
{
    box->clear();
    box->addItem(kImportAlle);
    // The real values start at index 1; FilterWert relies on "<Alle>" being at index 0.
    box->addItems(TBVorschau->Werte(spalte));
    box->setCurrentIndex(0);
}

QString TfrmImportVorschau::FilterWert(QComboBox *box)
{
    // Decided by position and not by text, so a value that happens to read "<Alle>" still filters.
    // A box without a selection has index -1 and gives no filter either.
    return box->currentIndex() > 0 ? box->currentText() : QString();
}

void TfrmImportVorschau::AlleMarkieren(bool mark)
{
    if (!TBVorschau->IsOpen())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TBVorschau->Markieren(mark, QStringLiteral("Name"));
    } catch (const db::Error &e) {
        // Override cursors are stacked, so each path restores exactly once, here before the
        // message so that it does not appear under the wait cursor.
        QApplication::restoreOverrideCursor();
        ShowMessageDialog(this, QStringLiteral("Fehler"), MsgText(e.message()), QStringLiteral("W"));
        return;
    }
    dsVorschau->Neu();
    QApplication::restoreOverrideCursor();
    RefreshView();
    // After clearing the marks there is nothing left to take over, so the button goes off with
    // them.
    btImportAlle->setEnabled(mark);
    ui::Presenter::instance().signal(QString());
}

bool TfrmImportVorschau::Beschreibbar()
{
    // Either lock is enough to refuse: the connection's own or the program-wide flag, which counts
    // only when gProg exists.
    if (!FSchule.isReadOnly() && !(gProg && gProg->ReadOnly))
        return true;
    ShowMessageDialog(this, QStringLiteral("Datenbank schreibgeschützt"),
                      QStringLiteral("Die Datenbank ist durch einen Schreibschutz gesperrt.<br><br>Es können keine "
                                     "Daten übernommen werden."),
                      QStringLiteral("I"));
    return false;
}

bool TfrmImportVorschau::ZeileUebernehmen(int row, const std::function<void(qint64)> &nimm)
{
    const qint64 id = dsVorschau->ID(row);
    if (id < 0)
        return false;
    nimm(id);
    dsVorschau->Neu();
    // The limit uses the row count after Neu(). Of five rows, row 2 moves on to row 3, while row
    // 4, the last, stays selected.
    dbgDaten->setCurrentIndex(dsVorschau->index(qMin(row + 1, dsVorschau->rowCount() - 1), 2));
    return true;
}

void TfrmImportVorschau::MarkierteUebernehmen(const QString &orderBy, const std::function<void(qint64)> &nimm)
{
    tbsVorschau->setEnabled(false);
    FMStop = false;
    busy(true);
    // The IDs are fetched once before the first takeover, so marks that nimm changes do not alter
    // the sequence being worked through.
    for (qint64 id : TBVorschau->IDs(true, orderBy)) {
        nimm(id);
        // Asked after each row, so a stop takes effect between two rows and the first one is
        // always handed to nimm.
        if (stop())
            break;
    }
    busy(false);
    tbsVorschau->setEnabled(true);
    dsVorschau->Neu();
}

void TfrmImportVorschau::ProtokollZeigen(const QStringList &protokoll, const QString &nichtUebernommen)
{
    // Each protocol line counts as one row not taken over, and an empty protocol shows no window
    // at all. The three texts go into one arg call, so a "%1" inside nichtUebernommen is not
    // replaced in turn.
    if (!protokoll.isEmpty())
        TfrmImportMessage::Execute(this,
                                   QStringLiteral("Übernommen: %1 Datensätze\n%2: %3")
                                       .arg(QString::number(FAnzahlImportOK), nichtUebernommen,
                                            QString::number(protokoll.size())),
                                   protokoll);
}
