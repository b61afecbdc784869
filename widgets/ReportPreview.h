#pragma once

#include "common/Report.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

// The preview of a prepared report: a non-modal child window inside the main window, sized to
// it, opened at 100 %, with print (default printer unless the user picks another), zoom, page
// setup, page navigation and export to PDF. Escape closes it; a failed print or export is told.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    ReportPreview(report::Document document, const QString &title, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Opens a preview inside the main window `from` lies in and shows it; a window shown on its
    // own (outside the main window) gets the preview as a window of its own that it owns.
    static ReportPreview *open(QWidget *from, report::Document document, const QString &title);

    const report::Document &document() const { return *m_document; }
    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    QPrinter *printer() const { return m_printer.get(); }

public slots:
    // Prints through the print dialog; false when cancelled or when printing failed (then the
    // user is told).
    bool print();
    void pageSetup();
    // Asks for a file name and writes the report there, saying where; false when cancelled or
    // not written.
    bool exportPdf();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void zoomActual();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updatePageLabel();

    std::unique_ptr<report::Document> m_document;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
    QString m_title;
    QPointer<QWidget> m_returnFocus; // where the keys went before the preview opened
};

// The association's seal for printed confirmations (a red square seal, 106 x 103 pixels).
QImage AssociationSeal();
