/*
 * Runs the callback once per start, unless a stop was requested before the thread's body began:
 * then it is not entered.
 */
#include "core/Stdthread.h"

#include "core/threadRunClass.h"

Stdthread::Stdthread()
    : QThread(nullptr)
{
}

Stdthread::~Stdthread()
{
    requestStop();
    wait();
    if (m_callback)
        m_callback->threadStop();
}

void Stdthread::setCallback(threadRunClass *run)
{
    m_callback = run;
}

void Stdthread::run()
{
    if (isStopRequested() || !m_callback)
        return;
    m_callback->threadCallbackFunc();
}
