/*
 * Runs the dialog that stores the open report card as an interim copy and lists the copies a pupil
 * already has. Vorbereiten sets the pupil in FPID and then calls FillList, and that grid is the
 * source for the other actions: currentID and currentTyp read the current row, and Anzeigen, Laden
 * and Loeschen work on what they return. Saving takes the content from FZeugnis and hands it to
 * FDok, while loading goes the opposite way. After a successful save and after a deletion the list
 * is read again from the database, so the grid holds no state of its own.
 */
#include "lists/documents/fZwischenzeugnis.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fDokumentenverwaltung.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Editor.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fZeugnis.h"
#include "platform/ui/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// ID and type sit in hidden columns, so that a row carries all that the actions need without
// another query.
constexpr int ColID = 0, ColTyp = 1, ColIcon = 2, ColText = 3;
// Serves as the filter in FillList, as the category given to SaveWDT and as the start of the title
// of a new copy. With another value here, the entries stored so far would drop out of the list.
const QString kKategorie = QStringLiteral("Zwischenzeugnis");

} // namespace

// Returned by reference because done() assigns to it. The static is shared by all windows of this
// class and starts as "PDF".
QString &TfrmZwischenzeugnis::Format()
{
    static QString format = QStringLiteral("PDF");
    return format;
}

// Both objects are held as references, so they must outlive the dialog.
TfrmZwischenzeugnis::TfrmZwischenzeugnis(TfrmZeugnis &zeugnis, TZLDokumente &dokumente, QWidget *owner)
    : QDialog(owner), FZeugnis(zeugnis), FDok(dokumente)
{
    setObjectName(QStringLiteral("frmZwischenzeugnis"));
    setWindowTitle(QLatin1Char(' ') + ZLProgName());
    auto *layout = new QVBoxLayout(this);
    auto *titel = ui::ownRichLabel(QStringLiteral("<b>Zwischenzeugnisse</b>"), this);
    titel->setObjectName(QStringLiteral("lbTitel"));
    layout->addWidget(titel);
    auto *text = ZLTextLabel(
        QStringLiteral(
            "Hier können Sie den aktuellen Stand des Zeugnisses als \"Zwischenzeugnis\" speichern."),
        QString(), this);
    layout->addWidget(text);

    auto *format = new QGroupBox(QStringLiteral("Format"), this);
    auto *fl = new QHBoxLayout(format);
    rbPDF = new QRadioButton(QStringLiteral("PDF"), format);
    rbPDF->setObjectName(QStringLiteral("rbPDF"));
    rbText = new QRadioButton(QStringLiteral("TEXT"), format);
    rbText->setObjectName(QStringLiteral("rbText"));
    fl->addWidget(rbPDF);
    fl->addWidget(rbText);
    fl->addStretch();
    btSpeichern = ZLButton(QStringLiteral("Zwischenzeugnis speichern"), QStringLiteral("btSpeichern"), format);
    fl->addWidget(btSpeichern);
    layout->addWidget(format);

    sgDokumente = new ui::StringGrid(this);
    sgDokumente->setObjectName(QStringLiteral("sgDokumente"));
    // Row 0 is a fixed header row, given height 0 below. Documents therefore start at grid row 1,
    // which is why the code that reads the current row treats anything below 1 as no document.
    sgDokumente->grid()->setGridSize(1, 4);
    sgDokumente->grid()->setFixed(1, 0);
    sgDokumente->setGridColumnHidden(ColID, true);
    sgDokumente->setGridColumnHidden(ColTyp, true);
    sgDokumente->setGridColumnWidth(ColIcon, 24);
    sgDokumente->setFixedRowHeight(0, 0);
    sgDokumente->horizontalHeader()->setStretchLastSection(true);
    sgDokumente->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The cells of ColIcon stay empty. The delegate is told to look at ColTyp instead, so that
    // column has to be filled even though it is hidden.
    sgDokumente->setItemDelegateForColumn(ColIcon, DokumentTypDelegate(sgDokumente->grid(), ColTyp, sgDokumente));
    sgDokumente->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(sgDokumente, 1);

    acAnzeigen = new QAction(QStringLiteral("Ziwchenzeugnis anzeigen"), this);
    acAnzeigen->setObjectName(QStringLiteral("acAnzeigen"));
    acLaden = new QAction(QStringLiteral("Zwischenzeugnis laden.."), this);
    acLaden->setObjectName(QStringLiteral("acLaden"));
    acLoeschen = new QAction(QStringLiteral("Zwischenzeugnis löschen..."), this);
    acLoeschen->setObjectName(QStringLiteral("acLoeschen"));
    connect(acAnzeigen, &QAction::triggered, this, &TfrmZwischenzeugnis::Anzeigen);
    connect(acLaden, &QAction::triggered, this, [this] { Laden(); });
    connect(acLoeschen, &QAction::triggered, this, [this] { Loeschen(); });
    connect(sgDokumente, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        menu.addActions({acAnzeigen, acLaden, acLoeschen});
        // The entries depend on the current row, not on the point that was clicked. Without a
        // document the menu still opens, with its entries greyed out.
        const bool zeile = currentID() > 0;
        for (QAction *a : {acAnzeigen, acLaden, acLoeschen})
            a->setEnabled(zeile);
        menu.exec(sgDokumente->viewport()->mapToGlobal(p));
    });
    connect(sgDokumente, &QAbstractItemView::doubleClicked, this, &TfrmZwischenzeugnis::Anzeigen);

    auto *buttons = new QHBoxLayout;
    btAnzeigen = ZLButton(QStringLiteral("Anzeigen"), QStringLiteral("btAnzeigen"), this);
    btLaden = ZLButton(QStringLiteral("Zwischenzeugnis laden"), QStringLiteral("btLaden"), this);
    btClose = ZLButton(QStringLiteral("Schließen"), QStringLiteral("btClose"), this);
    buttons->addWidget(btAnzeigen);
    buttons->addWidget(btLaden);
    buttons->addStretch();
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    connect(btSpeichern, &QPushButton::clicked, this, &TfrmZwischenzeugnis::btSpeichernClick);
    connect(btAnzeigen, &QPushButton::clicked, this, &TfrmZwischenzeugnis::Anzeigen);
    connect(btLaden, &QPushButton::clicked, this, [this] { Laden(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 420);
}

TfrmZwischenzeugnis::~TfrmZwischenzeugnis() = default;

// FPID has to be set before FillList, whose query is bound to it. Any stored format other than
// "PDF" selects the text button.
void TfrmZwischenzeugnis::Vorbereiten(int ASID)
{
    FPID = ASID;
    (Format() == QLatin1String("PDF") ? rbPDF : rbText)->setChecked(true);
    FillList();
}

int TfrmZwischenzeugnis::Execute(int ASID)
{
    Vorbereiten(ASID);
    ui::Presenter::instance().execDialog(this);
    return -1;
}

// QDialog's accept and reject both end here, so the chosen format is remembered however the window
// is closed. Vorbereiten reads it back the next time.
void TfrmZwischenzeugnis::done(int r)
{
    Format() = rbPDF->isChecked() ? QStringLiteral("PDF") : QStringLiteral("WDT");
    QDialog::done(r);
}

// Reads the pupil's entries, newest first, and rebuilds the grid from them. The ID as second sort
// key puts the later entry first when two share a date.
void TfrmZwischenzeugnis::FillList()
{
    db::Rows q = FDok.DB().query(QStringLiteral("SELECT ID, PID, DatumE, Bezeichnung, Bemerkung, Typ FROM Dokumente "
                                                 "WHERE PID=:PID AND Kategorie=:Kategorie ORDER BY DatumE DESC, ID DESC"),
                                  {{QStringLiteral("PID"), FPID}, {QStringLiteral("Kategorie"), kKategorie}});
    QList<QStringList> rows;
    while (q.next()) {
        const QString typ = q.value(5).toString();
        // The numbers follow the order of the SELECT: 0 is ID, 3 Bezeichnung, 4 Bemerkung, 5 Typ.
        // A "NOTIZ" shows its remark, other types show their title. A change to the column list
        // must be repeated here.
        rows << QStringList{q.value(0).toString(), typ, QString(),
                            typ == QLatin1String("NOTIZ") ? q.value(4).toString() : q.value(3).toString()};
    }
    ui::StringGridModel *m = sgDokumente->grid();
    // One row more than there are documents, for the header: three documents give four rows,
    // filled from row 1 to row 3, and an empty list leaves just row 0.
    m->setGridSize(1 + int(rows.size()), 4);
    for (int i = 0; i < rows.size(); ++i) {
        m->setRowCells(i + 1, rows.at(i));
    }
    sgDokumente->resizeRowsToContents();
    // The newest document becomes the current row, so the buttons have a target at once. Without
    // documents they are hidden.
    if (!rows.isEmpty())
        sgDokumente->setCurrentCell(1, ColText);
    btAnzeigen->setVisible(!rows.isEmpty());
    btLaden->setVisible(!rows.isEmpty());
}

// Gives -1 when no document row is current, or when the ID cell holds no number above 0. Callers
// treat a negative result as "nothing to do".
int TfrmZwischenzeugnis::currentID() const
{
    const int r = sgDokumente->currentGridRow();
    if (r < 1)
        return -1;
    bool ok = false;
    const int id = sgDokumente->grid()->cell(r, ColID).toInt(&ok);
    return ok && id > 0 ? id : -1;
}

QString TfrmZwischenzeugnis::currentTyp() const
{
    const int r = sgDokumente->currentGridRow();
    return r < 1 ? QString() : sgDokumente->grid()->cell(r, ColTyp);
}

// Stores the card in the chosen format. A failure shows a message or returns quietly, and in both
// cases the list is left as it was.
void TfrmZwischenzeugnis::btSpeichernClick()
{
    const QString bezeichnung = kKategorie + QLatin1Char(' ') +
                                os::Clock::now().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    if (rbPDF->isChecked()) {
        // The PDF is made in the run's private folder only, never in the shared one.
        const QString ordner = ZLRunDir();
        if (ordner.isEmpty()) {
            ShowMessageDialog(this, QStringLiteral("Zwischenzeugnis speichern"),
                              QStringLiteral("Der temporäre Ordner des Programms fehlt. Die PDF-Datei kann nicht "
                                             "angelegt werden."),
                              QStringLiteral("W"));
            return;
        }
        const QString datei = QDir(ordner).filePath(QStringLiteral("KV7_Zwischenzeugnis.pdf"));
        // The file name is fixed, so a file left by an earlier save is removed before the new one
        // is written.
        QFile::remove(datei);
        QString fehler;
        if (!FZeugnis.SaveToPDF(datei, false, &fehler)) {
            ShowMessageDialog(this, QStringLiteral("Zwischenzeugnis speichern"), MsgText(fehler), QStringLiteral("W"));
            return;
        }
        const int id = FDok.SaveDocDLG(this, -1, FPID, QStringLiteral("PDF"), QString(), datei, bezeichnung,
                                       FZeugnis.NameLabelText());
        // Removed before the result is checked, so the temporary file goes away whether or not the
        // document was stored.
        QFile::remove(datei);
        if (id < 0)
            return;
    } else {
        QString fehler;
        const QByteArray daten = ZeugnisDokumentDaten(FZeugnis.editor()->wpDocument(), &fehler);
        // Empty data is the sign of failure here, with the reason in fehler.
        if (daten.isEmpty()) {
            ShowMessageDialog(this, QStringLiteral("Zwischenzeugnis speichern"), MsgText(fehler), QStringLiteral("W"));
            return;
        }
        // The bytes are stored as a string decoded from UTF-8, and Laden turns them back with
        // toUtf8(). Both sides must keep the same encoding.
        if (FDok.SaveWDT(-1, FPID, os::Clock::today(), QString::fromUtf8(daten), bezeichnung, kKategorie, QString(), 0) < 0)
            return;
    }
    FillList();
    ui::Presenter::instance().signal(QString());
}

void TfrmZwischenzeugnis::Anzeigen()
{
    const int id = currentID();
    if (id < 0)
        return;
    // The word processor for texts, the desktop's program for PDF files.
    FDok.OpenDoc(this, id, currentTyp());
}

// Replaces the card in the report-card window by the stored copy. Three conditions come first: a
// current row, the type "WDT" and the user's consent. The result is true only if FZeugnis then
// reports success.
bool TfrmZwischenzeugnis::Laden()
{
    const int id = currentID();
    if (id < 0)
        return false;
    const QString typ = currentTyp();
    if (typ != QLatin1String("WDT")) {
        ShowMessageDialog(this, QStringLiteral("Zwischenzeugnis laden"),
                          QStringLiteral("Zwischenzeugnisse, die als <b>") + MsgText(typ) +
                              QStringLiteral("-Datei</b> gespeichert sind, sind unveränderbar und können nicht erneut "
                                             "geladen werden.<br><br>Das nachträgliche Bearbeiten ist nur bei "
                                             "Zwischenzeugnissen im TEXT-Format möglich."),
                          QStringLiteral("I"));
        return false;
    }
    // Only the answer 1 goes on, any other result leaves the open card untouched.
    if (ShowQuestionDialog(this, QStringLiteral("Zwischenzeugnis laden?"),
                           QStringLiteral("Das aktuelle Zeugnis im Zeugnisfenster wird gelöscht und durch das "
                                          "ausgewählte Zwischenzeugnis ersetzt."),
                           QStringLiteral("Zwischenzeugnis laden"), QStringLiteral("Abbrechen")) != 1)
        return false;
    return FZeugnis.LoadDocZwischenzeugnis(FDok.GetDocAsString(id).toUtf8());
}

bool TfrmZwischenzeugnis::Loeschen()
{
    const int id = currentID();
    if (id < 0)
        return false;
    if (ShowQuestionDialog(this, QStringLiteral("Eintrag aus Dokumentensammlung löschen?"),
                           QStringLiteral("Das Dokument <b>DocID ") + QString::number(id) +
                               QStringLiteral("</b> wird aus der Datenbank gelöscht"),
                           QStringLiteral("Dokument löschen"), QStringLiteral("Abbrechen")) != 1)
        return false;
    // The window asked already: the store deletes without a second question.
    const bool ok = FDok.DeleteID(id, true);
    // Read again even when the deletion failed, so that the grid shows what the database really
    // holds.
    FillList();
    return ok;
}
