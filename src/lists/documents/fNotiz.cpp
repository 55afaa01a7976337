/*
 * Edits one note in a modal window and writes it back through the document service. execute loads
 * the note or prepares an empty one, shows the dialog and reports whether something was stored.
 * Edits run through changed, whose flag decides whether StoreNote writes; done calls StoreNote
 * before the window closes, so saving and closing share one path. FGelesen holds the note as last
 * read or stored and goes along with a save, so that a change made elsewhere can be noticed.
 */
#include "lists/documents/fNotiz.h"

#include "core/ZLDatum.h"
#include "lists/documents/ZLDokument.h"
#include "platform/os/Clock.h"
#include "platform/ui/Presenter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmNotiz::TfrmNotiz(TZLDokumente &service, QWidget *parent) : QDialog(parent), FService(service)
{
    setObjectName(QStringLiteral("frmNotiz"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lbDatum = new QLabel(this);
    lbDatum->setObjectName(QStringLiteral("lbDatum"));
    eMemo = new QPlainTextEdit(this);
    eMemo->setObjectName(QStringLiteral("eMemo"));
    eKategorie = new QComboBox(this);
    eKategorie->setObjectName(QStringLiteral("eKategorie"));
    eKategorie->setEditable(true);
    const TDokumentTermin terminFeld = DokumentTerminFeld(this, [this] { changed(); });
    eTermin = terminFeld.edit;
    btDatum = terminFeld.button;
    btPrint = new QPushButton(QStringLiteral("Notiz drucken"), this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btCopy = new QPushButton(QStringLiteral("Notiz kopieren"), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btCopy->setToolTip(QStringLiteral("Notiz kopieren\r\n\r\n(Neue Notiz als Kopie der vorhandenen Notiz anlegen)"));
    btSave = new QPushButton(QStringLiteral("Speichern"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(lbDatum);
    top->addStretch(1);
    auto *kategorie = new QLabel(QStringLiteral("Kategorie"), this);
    kategorie->setObjectName(QStringLiteral("lbKategorie"));
    top->addWidget(kategorie);
    top->addWidget(eKategorie, 1);
    auto *termin = new QHBoxLayout;
    auto *lbTermin = new QLabel(QStringLiteral("Termin"), this);
    lbTermin->setObjectName(QStringLiteral("lbTermin"));
    termin->addWidget(lbTermin);
    termin->addWidget(eTermin);
    termin->addWidget(btDatum);
    termin->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btPrint);
    buttons->addWidget(btCopy);
    buttons->addStretch(1);
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(eMemo, 1);
    layout->addLayout(termin);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(eMemo, &QPlainTextEdit::textChanged, this, &TfrmNotiz::changed);
    // textEdited fires for typing but not for setText, so load can fill the due date without a
    // signal blocker.
    connect(eTermin, &QLineEdit::textEdited, this, &TfrmNotiz::changed);
    connect(eKategorie, &QComboBox::currentTextChanged, this, &TfrmNotiz::changed);
    connect(btSave, &QPushButton::clicked, this, &QDialog::accept);
    // reject leads into done, so the flag has to fall first; the other way round the abandoned
    // typing would be stored.
    connect(btCancel, &QPushButton::clicked, this, [this] {
        FModified = false;
        reject();
    });
    // A new note has no number until it is stored; if it was left untouched or its store was
    // refused, nothing is printed.
    connect(btPrint, &QPushButton::clicked, this, [this] {
        StoreNote();
        if (FDID >= 0)
            FService.PrintNotiz(FDID);
    });
    // Turns the window's content into a new note: text and category stay, the number and the due
    // date go, and the date becomes today. The call to changed sets the flag, so the copy is
    // stored on closing without further typing.
    connect(btCopy, &QPushButton::clicked, this, [this] {
        FDokument.ID = -1;
        FDokument.DatumE = os::Clock::today();
        FDID = -1;
        btCopy->hide();
        setWindowTitle(QStringLiteral("Neue Notiz einfügen"));
        lbDatum->setText(DokumentDatumText(FDokument.DatumE));
        eTermin->clear();
        changed();
    });
}

void TfrmNotiz::changed()
{
    FModified = true;
    btSave->setEnabled(!eMemo->toPlainText().isEmpty());
}

void TfrmNotiz::load()
{
    if (FDID < 0) {
        FDokument.Clear();
        FDokument.DatumE = os::Clock::today();
        FDokument.Typ = FTyp;
        FDokument.Bezeichnung = QStringLiteral("Notiz");
        FDokument.PID = FPID;
        setWindowTitle(QStringLiteral("Neue Notiz"));
    } else {
        FDokument = FService.ADokument_Load(FDID);
        FGelesen = FDokument;
        setWindowTitle(QStringLiteral("Notiz Nr. ") + QString::number(FDokument.ID));
    }
    {
        const QSignalBlocker b1(eMemo), b2(eKategorie);
        eMemo->setPlainText(FDokument.Bemerkung);
        eKategorie->setEditText(FDokument.Kategorie);
    }
    eMemo->moveCursor(QTextCursor::End);
    eMemo->setFocus();
    lbDatum->setText(DokumentDatumText(FDokument.DatumE));
    eTermin->setText(DokumentDatumText(FDokument.DatumV));
    // Filling the fields is no edit, so button and flags are reset last.
    btSave->setEnabled(false);
    btCopy->setEnabled(FDID >= 0);
    FModified = false;
    FSaved = false;
}

bool TfrmNotiz::execute(int aDID, int aPID, const QString &aTyp)
{
    FDID = aDID;
    FPID = aPID;
    FTyp = aTyp;
    QStringList kategorien;
    FService.DatenfeldToStrings(QStringLiteral("Kategorie"), kategorien, QString());
    {
        // The list is filled before load sets the category text; filled afterwards, it would
        // replace that text with its first entry.
        const QSignalBlocker block(eKategorie);
        eKategorie->clear();
        eKategorie->addItems(kategorien);
    }
    load();
    ui::Presenter::instance().execDialog(this);
    return FSaved;
}

bool TfrmNotiz::StoreNote()
{
    if (!FModified)
        return true;
    FDokument.Bemerkung = eMemo->toPlainText();
    FDokument.Kategorie = eKategorie->currentText();
    // An empty field is handled apart and stored as a null date, not left to the text conversion.
    FDokument.DatumV = eTermin->text().trimmed().isEmpty() ? QDate() : StrToDateDef(eTermin->text());
    FDokument.DatumB = os::Clock::today();
    const int id = FService.ADokument_Save(FDokument, FGelesen);
    if (id < 0) {
        // Said once: saved again, the typing goes over the note as it is stored now.
        if (FDokument.ID >= 0) {
            // If the note is gone, the load brings no valid number and FGelesen stays as it was.
            const TZLDokument jetzt = FService.ADokument_Load(FDokument.ID);
            if (jetzt.ID >= 0)
                FGelesen = jetzt;
        }
        return false;
    }
    // From here a new note counts as an existing one. Stored as 57 before printing, it is written
    // to 57 again on closing, not inserted twice.
    FDokument.ID = id;
    FDID = id;
    FGelesen = FDokument;
    FModified = false;
    FSaved = true;
    return true;
}

void TfrmNotiz::done(int r)
{
    // Escape and the close box store a changed note too; "Abbrechen" cleared the flag.
    // A refused store keeps the window open with the typing.
    if (!StoreNote())
        return;
    QDialog::done(r);
}
