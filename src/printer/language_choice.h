// Which printer language a job speaks, PCL 5 or PDF: what the user chose,
// else what the output's name or the queue's printer says.
#pragma once

#include <string>
#include <string_view>

#include "options/job_options.h"
#include "output/print_queue.h"
#include "output/queue_state.h"
#include "printer/paper_table.h"

namespace folix {

enum class PrinterKind { pcl5, pdf };

// A file or a port: PDF when the user chose it, or for a name that ends in
// ".pdf" (any case, trailing blanks left out) unless the user chose PCL;
// PCL 5 otherwise.
PrinterKind languageForFile(std::string_view outputName, LanguageChoice chosen);

// How a queue's jobs go: the language, the check before every later pass,
// and what each job asks of the server.
struct QueueLanguage {
  PrinterKind kind = PrinterKind::pcl5;
  PrinterCheck check;
  JobTicket ticket;
};

// A queue's language. PCL 5, as a raw job, where the printer takes PCL: a
// raw queue, or a device ID that lists PCL (an ID that lists no command
// sets says nothing, and PCL goes on as before). Otherwise PDF, where the
// queue lists application/pdf among its formats: its jobs ask for the
// sides (with options.duplex two-sided-short-edge, refused with 68 before
// any job on a queue that cannot; else one-sided), print-scaling none and
// the paper as media. Otherwise the refusal of a PCL job (pcl5_writer.h).
// A language the user chose is the only one tried.
Status languageForQueue(const std::string& queue, const QueueState& state, const JobOptions& options, PaperSize paper,
                        QueueLanguage& language);

}  // namespace folix
