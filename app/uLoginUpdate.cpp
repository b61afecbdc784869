#include "app/uLogin.h"

#include <QStackedWidget>

void TfmLogin::DownloadUpdate()
{
    cxPageControl1->setCurrentIndex(2);
}
