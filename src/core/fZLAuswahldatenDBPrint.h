#pragma once
// Print preview of selection lists and settings through the list engine.

#include <QDialog>
#include <memory>

#include "platform/report/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmZLAuswahldatenDBPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLAuswahldatenDBPrint(QWidget *parent = nullptr);
    ~TfrmZLAuswahldatenDBPrint() override;

    // Prepares the report over rows with Kategorie, Name, TYP, the value columns
    // and Bezeichnung, and shows it modally. Always false.
    bool execute(report::MemoryDataSource *ADataSet);

    // The steps of the window, callable without showing it.
    bool Prepare(report::MemoryDataSource *ADataSet);
    bool Print();
    bool ExportPDF();
    bool DeleteCurrentPage();
    // The value of a report variable ("Titel", "Einstellungen.Bezeichnung", ...).
    QString Variable(const QString &name) const;

    report::Report &Report() const { return *FReport; }
    report::PreviewWidget *Preview() const { return FPreview; }

private:
    void updateStatus();

    std::unique_ptr<report::Report> FReport;
    report::MemoryDataSource *FTable = nullptr;
    report::PreviewWidget *FPreview;
    QLabel *lbSeiten;
    QLabel *lbEintraege;
    QAction *acSeiteLoeschen;
};

// Prints one selection list, or every category but DATEI when AKategorie is
// empty. False when the rows could not be read.
bool AuswahldatenPrint(const QString &AKategorie);
