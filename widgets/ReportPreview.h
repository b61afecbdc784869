#pragma once

#include "common/Report.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

// The preview of a prepared report: a non-modal child window of the main window, opened at
// 100 %, with print (default printer unless the user picks another), zoom, page setup, page
// navigation and export to PDF.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    ReportPreview(report::Document document, const QString &title, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Opens a preview for `from`'s main window (inside its MDI area when it has one) and shows it.
    static ReportPreview *open(QWidget *from, report::Document document, const QString &title);

    const report::Document &document() const { return *m_document; }
    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    QPrinter *printer() const { return m_printer.get(); }

public slots:
    void print();
    void pageSetup();
    // Asks for a file name and writes the report there; false when cancelled or not written.
    bool exportPdf();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void zoomActual();

private:
    void updatePageLabel();

    std::unique_ptr<report::Document> m_document;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
    QString m_title;
};

// The association's seal for printed confirmations (a red square seal, 106 x 103 pixels).
QImage AssociationSeal();
