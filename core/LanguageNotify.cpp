#include "core/LanguageNotify.h"

#include "core/LinkTranslatorManage.h"

LanguageNotify::LanguageNotify()
{
    LinkTranslatorManage::Instance()->addLanguageNotifyWidget(this);
}

LanguageNotify::~LanguageNotify()
{
    // The object may have been registered more than once; after its
    // destruction none of those entries may be called.
    LinkTranslatorManage::Instance()->forgetLanguageNotifyWidget(this);
}
