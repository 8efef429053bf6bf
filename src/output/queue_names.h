// The names of a CUPS server's print queues, for completing "lp:" at the
// output prompt. A server that is missing or silent must not hold the
// prompt: the question has a short time limit of its own.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "output/queue_connection.h"

namespace folix {

// How long the question may take in all, connect and answer.
inline constexpr std::chrono::milliseconds kQueueNamesLimit{2000};

// The names of server's queues as it spells them, in the order it gives
// them; none when there is no server (at once), it has no queue, or it
// gives no answer within limit.
std::vector<std::string> queueNames(const QueueServer& server, std::chrono::milliseconds limit = kQueueNamesLimit);

}  // namespace folix
