#pragma once
// A fixed order for the members of a channel set. A ChannelSet iterates in hash order, which
// follows the objects' addresses and so changes from one start to the next; code that takes
// "the first" channel of a set, or hands out ids channel by channel, goes through this order so
// that its results are the same every time: ascending store id, then display name.

#include "model/channels/Channel.h"

#include <algorithm>

inline ChannelList channelsInIdOrder(ChannelSet const& channels)
{
    ChannelList list;
    list.reserve(channels.size());
    for (JyxReference<Channel> const& channel : channels) {
        if (channel)
            list.append(channel);
    }
    std::stable_sort(list.begin(), list.end(), [](JyxReference<Channel> const& a, JyxReference<Channel> const& b) {
        if (a->getId() != b->getId())
            return a->getId() < b->getId();
        return a->getDisplayName() < b->getDisplayName();
    });
    return list;
}
