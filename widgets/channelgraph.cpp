/*
 * Builds a channel curve on the given key and value axes.
 */
#include "widgets/channelgraph.h"

ChannelGraph::ChannelGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}
