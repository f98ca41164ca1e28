/*
 * Records each dialog request into public vectors that tests inspect, and serves answers from
 * public queues that tests fill beforehand. Each call appends first and then pops the front of its
 * queue. Recorded order therefore matches call order, and answers are used first in, first out. An
 * empty queue yields a default: an empty string or list, or the button answer chosen from the
 * style bits.
 */
#pragma once
// A DialogService for tests: records every box in order and answers from scripted queues
// (OK, and No for Yes/No boxes, when nothing is scripted).

#include "app/dialog_service.h"

#include <deque>
#include <functional>
#include <vector>

namespace brindlemark::testing {

struct ShownBox {
    QString text;
    QString title;
    int style = 0;
    bool windowVisible = false; // what visibleProbe said while the box was up
};

class RecordingDialogService : public app::DialogService {
  public:
    int messageBox(const QString& text, const QString& title, int style) override {
        // visibleProbe is sampled at the moment the box is requested; when no probe is set, false
        // is recorded.
        boxes.push_back({text, title, style, visibleProbe ? visibleProbe() : false});
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // Only the low three bits of style are compared with kYesNo, so other flags set on top
        // still count as a Yes/No box.
        return (style & 0x7) == app::box::kYesNo ? app::box::kAnswerNo : app::box::kAnswerOk;
    }
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& proposed) override {
        // Input boxes reuse ShownBox with style 0 and windowVisible false; the proposed text is
        // kept separately in proposals, at the same position.
        inputs.push_back({prompt, title, 0, false});
        proposals.push_back(proposed);
        return pop(inputAnswers);
    }
    QStringList openFiles(const QString& title, const QString& filter) override {
        // Each file dialog is recorded as a (title, filter) pair.
        fileDialogs.push_back({title, filter});
        if (fileAnswers.empty()) return {};
        QStringList answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    QString pickFolder(const QString& instruction) override {
        folderPrompts.push_back(instruction);
        return pop(folderAnswers);
    }

    std::vector<ShownBox> boxes;
    std::deque<int> answers;
    std::function<bool()> visibleProbe;

    std::vector<ShownBox> inputs;
    std::vector<QString> proposals;
    std::deque<QString> inputAnswers;
    std::vector<std::pair<QString, QString>> fileDialogs;
    std::deque<QStringList> fileAnswers;
    std::vector<QString> folderPrompts;
    std::deque<QString> folderAnswers;

  private:
    // Shared by inputBox and pickFolder: it returns an empty QString once the queue runs out.
    static QString pop(std::deque<QString>& queue) {
        if (queue.empty()) return {};
        QString answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

} // namespace brindlemark::testing
