// The seam that answers modal questions in tests: the answerer meets each
// question once, shown and modal, and the question's own entry point
// returns what the pressed button means.
#include "core/InitSkin.h"
#include "tests/support/TestEnvironment.h"
#include "widgets/ModalAnswer.h"
#include "widgets/StdMessageBox.h"

#include <QPushButton>
#include <QTimer>

class TestModalAnswer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitSkin()); }

    // The answerer outlives the test function that set it, while the lambdas here capture locals
    // by reference. Clearing it keeps it from being called with dead references.
    void cleanup() { ModalAnswer::setAnswerer({}); }

    void answererMeetsEachQuestionOnce()
    {
        QList<QDialog *> met;
        QList<bool> modalWhenMet;
        ModalAnswer::setAnswerer([&](QDialog *dialog) {
            met << dialog;
            modalWhenMet << (dialog->isVisible() && QApplication::activeModalWidget() == dialog);
            // 7 is neither Accepted (1) nor Rejected (0), so getting it back shows that exec()
            // passes the result on unchanged.
            dialog->done(7);
        });
        QDialog first;
        QDialog second;
        QCOMPARE(ModalAnswer::exec(&first), 7);
        QCOMPARE(ModalAnswer::exec(&second), 7);
        // Compares addresses in order; a second call for the same dialog would add an entry and
        // fail.
        QCOMPARE(met, (QList<QDialog *>{&first, &second}));
        QCOMPARE(modalWhenMet, (QList<bool>{true, true}));
    }

    void withoutAnswererTheUserAnswers()
    {
        int met = 0;
        ModalAnswer::setAnswerer([&](QDialog *) { ++met; });
        // An empty function removes the answerer set just before, so `met` has to stay 0.
        ModalAnswer::setAnswerer({});
        QDialog dialog;
        // Fires only once exec() runs its event loop, so the dialog is already open by then.
        QTimer::singleShot(0, &dialog, [&]() { dialog.accept(); });   // the user
        QCOMPARE(ModalAnswer::exec(&dialog), int(QDialog::Accepted));
        QCOMPARE(met, 0);
    }

    void pressButtonByName()
    {
        QDialog dialog;
        auto *yes = new QPushButton(QStringLiteral("Yes"), &dialog);
        yes->setObjectName(QStringLiteral("yesBtn"));
        connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
        ModalAnswer::setAnswerer([](QDialog *shown) {
            // An unknown name reports false and leaves the dialog open, so the next line can still
            // press the real button.
            QVERIFY(!ModalAnswer::pressButton(shown, QStringLiteral("noSuchBtn")));
            QVERIFY(ModalAnswer::pressButton(shown, QStringLiteral("yesBtn")));
        });
        QCOMPARE(ModalAnswer::exec(&dialog), int(QDialog::Accepted));
    }

    void confirmationBoxGoesThroughTheSeam()
    {
        ModalAnswer::setAnswerer(
            [](QDialog *box) { QVERIFY(ModalAnswer::pressButton(box, QStringLiteral("deleteMsgBox_deleteBtn"))); });
        QVERIFY(StdMessageBox::show(QStringLiteral("Quit now?"), QStringLiteral("Quit"), QStringLiteral("Stay"), nullptr));
    }
};

SONGVANE_TEST_MAIN(TestModalAnswer)
#include "tst_modalanswer.moc"
