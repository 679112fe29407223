#pragma once

#include "net/message_sink.h"

#include <string>
#include <vector>

// Keeps every message and remote text; answers with a set button.
class RecordingSink : public net::MessageSink {
public:
    int Show(const std::string& text, const std::string&, unsigned) override
    {
        messages.push_back(text);
        return answer;
    }
    void SetRemoteError(const std::string& text) override { remoteErrors.push_back(text); }

    int answer = net::kIdOk;
    std::vector<std::string> messages;
    std::vector<std::string> remoteErrors;
};
