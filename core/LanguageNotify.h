#pragma once

// Interface of every widget that sets its translated texts again when the
// interface language changes. Construction registers the object with
// LinkTranslatorManage, destruction unregisters it (every registration, so a
// destroyed widget is never called). GUI thread only.
class LanguageNotify
{
public:
    LanguageNotify();
    virtual ~LanguageNotify();

    LanguageNotify(const LanguageNotify &) = delete;
    LanguageNotify &operator=(const LanguageNotify &) = delete;

    // Called after a new language has been installed.
    virtual void onLanguageChangedNotify() = 0;
};
