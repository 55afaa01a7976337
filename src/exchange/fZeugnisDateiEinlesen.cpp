#include "exchange/fZeugnisDateiEinlesen.h"

#include "core/ZLDialogParts.h"
#include "core/ZLProg.h"
#include "exchange/ZLDatenaustauschDB.h"
#include "lists/documents/fDokumentenverwaltung.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "reportcards/fPreviewZeugnis.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

QString feld(const QSqlRecord &r, const char *name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i >= 0 ? r.value(i).toString().trimmed() : QString();
}

} // namespace

void ZeugnisGridEinrichten(ui::StringGrid *grid, bool haken)
{
    using W = TfrmZeugnisDateiEinlesen;
    ui::StringGridModel *g = grid->grid();
    g->setGridSize(2, W::SpAnzahl);
    g->setFixed(1, 0);
    g->setRowCells(0, {QStringLiteral("M"), QStringLiteral("ID"), QStringLiteral("Typ"), QStringLiteral("Name"),
                       QStringLiteral("geb."), QStringLiteral("Zeugnis")});
    if (haken)
        g->setColumnEditor(W::SpM, ui::StringGridModel::Editor::Check);
    g->setColorCallback([](int row, int col, bool, ui::StringGridModel::Colors &c) {
        if (row > 0 && col == W::SpM)
            c.alignment = Qt::AlignCenter;
    });
    grid->setGridColumnWidth(W::SpM, 28);
    grid->setGridColumnWidth(W::SpName, 220);
    grid->setGridColumnWidth(W::SpGeb, 90);
    grid->setGridColumnHidden(W::SpM, !haken);
    grid->setGridColumnHidden(W::SpID, true);
    grid->setGridColumnHidden(W::SpTyp, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setItemDelegateForColumn(W::SpName, DokumentTypDelegate(g, W::SpTyp, grid));
}

void ZeugnisGridFuellen(ui::StringGrid *grid, const QList<QSqlRecord> &zeilen, const QString &hjText)
{
    using W = TfrmZeugnisDateiEinlesen;
    ui::StringGridModel *g = grid->grid();
    g->clearDataRows();
    g->setGridSize(1 + qMax<qsizetype>(1, zeilen.size()), W::SpAnzahl);
    int row = 1;
    for (const QSqlRecord &r : zeilen) {
        const int gi = r.indexOf(QStringLiteral("Geburtsdatum"));
        const QDate geb = gi >= 0 ? AustauschDatum(r.value(gi)) : QDate();
        g->setRowCells(row++, {QStringLiteral("1"), feld(r, "ZG_Zeile"), feld(r, "ZG_Formulartyp").toUpper(),
                               feld(r, "Name") + QStringLiteral(", ") + feld(r, "Vorname"),
                               geb.isValid() ? geb.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
                               feld(r, "ZG_Schuljahr") + QStringLiteral("   ") + feld(r, "ZG_Halbjahr") + hjText +
                                   feld(r, "ZG_Klasse")});
    }
    if (!zeilen.isEmpty())
        grid->setCurrentCell(1, W::SpName);
}

void ZeugnisdateiDatenfehler(QWidget *owner, const QString &fehler, const QString &art, const QString &klang)
{
    ShowMessageDialog(owner, QStringLiteral("Datenfehler"),
                      QStringLiteral("Die Zeugnisdatei enthält Fehler und kann nicht gespeichert werden.<BR><BR>"
                                     "Führen Sie die Datenbank-Reparaturfunktion \"Datei>Datensicherung>"
                                     "Reparieren\" aus<BR><BR>und versuchen Sie es anschließend erneut.<BR><BR>") +
                          MsgText(fehler),
                      art, klang);
}

void ZeugnisdateiGespeichert(QWidget *owner, const QString &titel, const QString &datei, bool anfuehrung)
{
    const QFileInfo info(datei);
    const QString q = anfuehrung ? QStringLiteral("\"") : QString();
    ShowMessageDialog(owner, titel,
                      QStringLiteral("Die Zeugnisdatei <b> ") + q + MsgText(info.fileName()) + q +
                          QStringLiteral(" </b> wurde im Ordner<br><i>") +
                          MsgText(QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/'))) +
                          QStringLiteral("</i> gespeichert.<br><br>Auf anderen Rechnern können Sie die Zeugnisse ") +
                          (anfuehrung ? QStringLiteral("über <b>\"Zeugnisdatei einlesen\"</b> in")
                                      : QStringLiteral("über  <b>Zeugnisdatei einlesen</b>  in")) +
                          QStringLiteral(" die dortige Datenbank einlesen."),
                      QStringLiteral("I"), QStringLiteral("signal"));
}

bool ZeugnisVorschau(QWidget *owner, const QList<QSqlRecord> &zeilen, const QString &id)
{
    // The row itself, not the first one of its pupil: each report card shows its own document.
    for (const QSqlRecord &r : zeilen) {
        if (id.isEmpty() || feld(r, "ZG_Zeile") != id)
            continue;
        const int di = r.indexOf(QStringLiteral("ZG_Zeugnisdaten"));
        const QByteArray daten = di >= 0 ? r.value(di).toByteArray() : QByteArray();
        if (daten.isEmpty())
            return false;
        TfrmPreviewZeugnis preview(owner);
        preview.Execute(QStringLiteral("Zeugnis ") + id, QString(), QString::fromUtf8(daten), QString());
        return true;
    }
    return false;
}

TfrmZeugnisDateiEinlesen::TfrmZeugnisDateiEinlesen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZeugnisDateiEinlesen"));
    setWindowTitle(ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    haupt->addWidget(ZLTitleLabel(QStringLiteral("Zeugnisse aus Zeugnisdatei einlesen"),
                                  QStringLiteral("lbHeader"), 1.3, this));
    lbTitel = new QLabel(this);
    lbTitel->setObjectName(QStringLiteral("lbTitel"));
    lbTitel->setTextFormat(Qt::PlainText);
    lbTitel->setWordWrap(true);
    haupt->addWidget(lbTitel);

    sgZeugnisse = new ui::StringGrid(this);
    sgZeugnisse->setObjectName(QStringLiteral("sgZeugnisse"));
    ZeugnisGridEinrichten(sgZeugnisse, true);
    haupt->addWidget(sgZeugnisse, 1);

    auto *auswahl = new QHBoxLayout;
    btAlle = ZLButton(QStringLiteral("Alle"), QStringLiteral("btAlle"), this);
    btKein = ZLButton(QStringLiteral("Kein"), QStringLiteral("btKein"), this);
    btVorschau = ZLButton(QStringLiteral(" Vorschau"), QStringLiteral("btVorschau"), this);
    auswahl->addWidget(btAlle);
    auswahl->addWidget(btKein);
    auswahl->addStretch(1);
    auswahl->addWidget(btVorschau);
    haupt->addLayout(auswahl);

    auto *info = new QLabel(
        QStringLiteral("Beim Einlesen einer \"Zeugnisdatei\" werden immer die kompletten Zeugnisformulare aus der "
                       "Zeugnisdatei übernommen. Falls in der Schuldatenbank bereits Zeugnisse des gleichen "
                       "Halbjahres vorhanden sind, werden diese durch die Version aus der Zeugnisdatei ersetzt. "
                       "Wenn Sie nur einzelne Fachnoten einfügen möchten, verwenden Sie stattdessen den "
                       "Datenaustausch \"Einzelfächer\"."),
        this);
    info->setObjectName(QStringLiteral("lbInfo"));
    info->setWordWrap(true);
    haupt->addWidget(info);
    auto *schule = new QHBoxLayout;
    schule->addWidget(new QLabel(QStringLiteral("Einfügen in Schule:"), this));
    cbSchule = new QComboBox(this);
    cbSchule->setObjectName(QStringLiteral("cbSchule"));
    cbSchule->setEnabled(false);
    schule->addWidget(cbSchule, 1);
    haupt->addLayout(schule);

    auto *fuss = new QHBoxLayout;
    fuss->addStretch(1);
    btWeiter = ZLButton(QStringLiteral(" Weiter"), QStringLiteral("btWeiter"), this);
    btAbbrechen = ZLButton(QStringLiteral("Abbrechen"), QStringLiteral("btAbbrechen"), this);
    fuss->addWidget(btWeiter);
    fuss->addWidget(btAbbrechen);
    haupt->addLayout(fuss);

    connect(btAlle, &QPushButton::clicked, this, [this] { alleSetzen(true); });
    connect(btKein, &QPushButton::clicked, this, [this] { alleSetzen(false); });
    connect(btVorschau, &QPushButton::clicked, this, &TfrmZeugnisDateiEinlesen::Vorschau);
    connect(sgZeugnisse, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() != SpM)
            Vorschau();
    });
    connect(btWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 560);
}

void TfrmZeugnisDateiEinlesen::Fuellen(const QList<QSqlRecord> &ATable)
{
    FTable = ATable;
    cbSchule->clear();
    if (gProg)
        cbSchule->addItem(gProg->FAFileName);
    cbSchule->setCurrentIndex(0);
    ZeugnisGridFuellen(sgZeugnisse, ATable, QStringLiteral(". HJ  Kl."));
}

bool TfrmZeugnisDateiEinlesen::execute(const QList<QSqlRecord> &ATable, QStringList &AAuswahlIDList)
{
    setWindowTitle(ZLProgName());
    Fuellen(ATable);
    if (ui::Presenter::instance().execDialog(this) != QDialog::Accepted)
        return false;
    AAuswahlIDList = Auswahl();
    return true;
}

QStringList TfrmZeugnisDateiEinlesen::Auswahl() const
{
    QStringList out;
    const ui::StringGridModel *g = sgZeugnisse->grid();
    for (int row = 1; row < g->gridRows(); ++row)
        if (g->cell(row, SpM) == QLatin1String("1") && !g->cell(row, SpID).isEmpty())
            out << g->cell(row, SpID);
    return out;
}

void TfrmZeugnisDateiEinlesen::alleSetzen(bool an)
{
    ui::StringGridModel *g = sgZeugnisse->grid();
    for (int row = 1; row < g->gridRows(); ++row)
        if (!g->cell(row, SpID).isEmpty())
            g->setCell(row, SpM, an ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TfrmZeugnisDateiEinlesen::Vorschau()
{
    const int row = sgZeugnisse->currentGridRow();
    const QString id = row > 0 ? sgZeugnisse->grid()->cell(row, SpID) : QString();
    if (id.isEmpty())
        return false;
    return ZeugnisVorschau(this, FTable, id);
}
