/* The floor for the dashboard's CPU per request: a bare single-threaded epoll server on
   127.0.0.1 that answers every request with the same HTTP/1.0 reply and closes, as the
   dashboard does without keep-alive. It parses nothing beyond the end of the head.
     bare_epoll_server PORT BODY_FILE */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

enum { MAX_EVENTS = 64, HEAD_LIMIT = 16384 };

/* One per client, from accept to close. The last byte of `head` is kept for the terminator that
   strstr needs. */
struct connection {
    int fd;
    size_t got;
    char head[HEAD_LIMIT];
};

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s PORT BODY_FILE\n", argv[0]);
        return 2;
    }
    FILE* file = fopen(argv[2], "rb");
    if (!file)
        return perror(argv[2]), 1;
    /* A longer file is cut at 65536 bytes, which leaves 4464 bytes of `reply` for the head. */
    static char body[65536];
    const size_t body_size = fread(body, 1, sizeof body, file);
    fclose(file);
    static char reply[70000];
    const int reply_size = snprintf(reply, sizeof reply,
                                    "HTTP/1.0 200 OK\r\nServer: bare\r\n"
                                    "Content-Type: application/json\r\nContent-Length: %zu\r\n\r\n",
                                    body_size);
    /* snprintf's count leaves out the terminator, so the body overwrites it. */
    memcpy(reply + reply_size, body, body_size);
    const size_t whole = (size_t)reply_size + body_size;

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int yes = 1;
    /* Allows a quick restart while connections of the last run are still in TIME_WAIT. */
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    struct sockaddr_in address = {.sin_family = AF_INET,
                                  .sin_port = htons((unsigned short)atoi(argv[1])),
                                  .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0)
        return perror("bind"), 1;
    const int poll = epoll_create1(0);
    /* A null pointer marks the listener; clients carry their connection. */
    struct epoll_event event = {.events = EPOLLIN, .data.ptr = NULL};
    epoll_ctl(poll, EPOLL_CTL_ADD, listener, &event);

    struct epoll_event events[MAX_EVENTS];
    for (;;) {
        const int ready = epoll_wait(poll, events, MAX_EVENTS, -1);
        for (int i = 0; i < ready; ++i) {
            struct connection* c = events[i].data.ptr;
            if (!c) {
                int fd;
                /* Takes every waiting client until accept4 fails, normally because none is left. */
                while ((fd = accept4(listener, NULL, NULL, SOCK_NONBLOCK)) >= 0) {
                    c = malloc(sizeof *c);
                    c->fd = fd;
                    c->got = 0;
                    struct epoll_event in = {.events = EPOLLIN, .data.ptr = c};
                    epoll_ctl(poll, EPOLL_CTL_ADD, fd, &in);
                }
                continue;
            }
            /* Continues after what has arrived: with 20 bytes held, the next ones go to head + 20. */
            const ssize_t n = read(c->fd, c->head + c->got, sizeof c->head - 1 - c->got);
            if (n < 0 && errno == EAGAIN)
                continue;
            /* 0 means that the client closed; a negative value here is a real error. */
            int done = n <= 0;
            if (n > 0) {
                c->got += (size_t)n;
                c->head[c->got] = '\0';
                /* Searches from the start each time, so a blank line split between two reads is
                   still found. */
                if (strstr(c->head, "\r\n\r\n")) {
                    /* The reply fits a fresh socket's buffer: one write. */
                    if (write(c->fd, reply, whole) < 0) {
                    }
                    done = 1;
                } else {
                    /* A head that reaches 16383 bytes without its end is dropped without a reply. */
                    done = c->got == sizeof c->head - 1;
                }
            }
            if (done) {
                /* Closing the descriptor also takes it out of the epoll set, so no later event can
                   carry the freed pointer. */
                close(c->fd);
                free(c);
            }
        }
    }
}
