#include "downloads/RowPicture.h"

bool RowPicture::takeFailure(int callbackId)
{
    if (callbackId == m_lastFailedCallId)
        return false;
    m_lastFailedCallId = callbackId;
    if (m_reRequests >= kMaxReRequests)
        return false;
    ++m_reRequests;
    return true;
}
