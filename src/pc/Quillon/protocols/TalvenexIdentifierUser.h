// The receiver of the device identifier's one report.
#pragma once

class ITalvenexIdentifierUser
{
public:
    virtual ~ITalvenexIdentifierUser() = default;
    // On the identifier's thread, when it ends with a result: read CTalvenexIdentifier::m_result
    // (2 or 3 a legacy device, 4 a Zav device). Touch no window here.
    virtual void OnIdentified() = 0;
};
