// The remote page: a WebSocket client straight to tessaly (port 62002).
// Buttons and cue-list taps become text commands; tessaly answers with the
// cue list ("count|desc|desc...") and "next<row>" when a cue is made ready.
'use strict';

(function () {
    const WS_PORT = 62002;
    const CONNECT_DELAY_MS = 500;    // first connection after the page loads
    const LOAD_DELAY_MS = 250;       // "load" after each connection
    const PING_INTERVAL_MS = 30000;  // keeps the connection in use
    const RECONNECT_GAP_MS = 100;    // between closing and reopening before a send
    const SEND_EXPIRY_MS = 3000;     // a press not delivered by then is dropped
    const RETRY_MIN_MS = 2000;       // while tessaly cannot be reached
    const RETRY_MAX_MS = 10000;
    const LOG_LINES = 200;
    const MAX_ROWS = 10000;

    const grid = document.querySelector('#Grid1 tbody');
    const memo = document.getElementById('memo1');
    const statusLine = document.getElementById('status');

    let ws = null;
    let activeRow = -1;
    let pending = []; // {text, at}: commands waiting for the connection
    let retryTimer = null;
    let retryDelay = RETRY_MIN_MS;
    let reopenTimer = null;
    let loadTimer = null;

    // Log box: the newest line on top.
    function log(text) {
        const line = document.createElement('div');
        line.textContent = text;
        memo.prepend(line);
        while (memo.childElementCount > LOG_LINES)
            memo.lastElementChild.remove();
    }

    function setStatus(text, offline) {
        statusLine.textContent = text;
        statusLine.classList.toggle('offline', offline);
    }

    // tessaly runs on the computer that served this page. The page carries
    // that computer's IPv4 address; when the browser reached the page by
    // another name (127.0.0.1, a host name), that name is the one it can reach.
    function wsHost() {
        const served = document.body.dataset.computerAddress || '';
        const reached = location.hostname;
        if (!reached || reached === served)
            return served;
        return reached;
    }

    function wsUrl() {
        return 'ws://' + wsHost() + ':' + WS_PORT + '/';
    }

    function isOpen() {
        return ws !== null && ws.readyState === WebSocket.OPEN;
    }

    function isConnecting() {
        return ws !== null && ws.readyState === WebSocket.CONNECTING;
    }

    function cancelRetry() {
        if (retryTimer !== null) {
            clearTimeout(retryTimer);
            retryTimer = null;
        }
    }

    function scheduleRetry() {
        if (retryTimer !== null || reopenTimer !== null)
            return;
        const delay = retryDelay;
        retryDelay = Math.min(retryDelay * 2, RETRY_MAX_MS);
        setStatus('tessaly is not reachable at ' + wsHost() + ':' + WS_PORT +
                  ' \u2013 retrying in ' + Math.round(delay / 1000) + ' s', true);
        retryTimer = setTimeout(function () {
            retryTimer = null;
            open();
        }, delay);
    }

    function dropPending(reason) {
        for (const p of pending)
            log(reason + p.text);
        pending = [];
    }

    function flushPending() {
        const now = Date.now();
        const ready = pending;
        pending = [];
        for (const p of ready) {
            if (now - p.at > SEND_EXPIRY_MS)
                log('Not sent (too late): ' + p.text);
            else
                ws.send(p.text);
        }
    }

    function open() {
        if (isOpen() || isConnecting())
            return;
        cancelRetry();
        let sock;
        try {
            sock = new WebSocket(wsUrl());
        } catch (e) {
            log('Error: ' + e.message);
            scheduleRetry();
            return;
        }
        ws = sock;
        let opened = false;
        sock.onopen = function () {
            if (ws !== sock)
                return;
            opened = true;
            retryDelay = RETRY_MIN_MS;
            log('Connected');
            setStatus('Connected to tessaly at ' + wsHost(), false);
            flushPending();
            clearTimeout(loadTimer);
            loadTimer = setTimeout(function () {
                if (ws === sock && isOpen())
                    sock.send('load');
            }, LOAD_DELAY_MS);
        };
        sock.onmessage = function (ev) {
            if (ws === sock && typeof ev.data === 'string')
                parsemsg(ev.data);
        };
        sock.onerror = function () {
            if (ws !== sock)
                return;
            log('Error: ' + (opened ? 'connection to ' : 'cannot reach ') + wsUrl());
        };
        sock.onclose = function () {
            if (ws !== sock)
                return;
            ws = null;
            if (opened)
                log('Disconnected');
            dropPending('Not sent: ');
            scheduleRetry();
        };
    }

    // Sends one command; when the connection has dropped it is closed and
    // opened again first, and the command goes out once it is open.
    function sendMsg(text) {
        if (isOpen()) {
            ws.send(text);
            return;
        }
        pending.push({ text: text, at: Date.now() });
        setTimeout(expirePending, SEND_EXPIRY_MS + 50);
        if (isConnecting() || reopenTimer !== null)
            return;
        cancelRetry();
        if (ws !== null) {
            const old = ws;
            ws = null;
            old.close();
        }
        reopenTimer = setTimeout(function () {
            reopenTimer = null;
            open();
        }, RECONNECT_GAP_MS);
    }

    function expirePending() {
        const now = Date.now();
        const keep = [];
        for (const p of pending) {
            if (now - p.at > SEND_EXPIRY_MS)
                log('Not sent: ' + p.text);
            else
                keep.push(p);
        }
        pending = keep;
    }

    function rowElement(row) {
        return grid.querySelector('tr[data-row="' + row + '"]');
    }

    function setActiveRow(row) {
        for (const tr of grid.querySelectorAll('tr.active'))
            tr.classList.remove('active');
        activeRow = row;
        const tr = rowElement(row);
        if (tr) {
            tr.classList.add('active');
            tr.scrollIntoView({ block: 'nearest' });
        }
    }

    function makeRow(row, line, text, filler) {
        const tr = document.createElement('tr');
        tr.dataset.row = String(row);
        if (filler)
            tr.className = 'filler';
        const num = document.createElement('td');
        num.textContent = line;
        const desc = document.createElement('td');
        desc.textContent = text; // shown exactly as received, never as markup
        tr.append(num, desc);
        return tr;
    }

    // The cue list: the count, then one item per cue. Descriptions are shown
    // as they arrive (URL-encoded); a missing item stops the filling.
    function fillGrid(count, items) {
        log('Loading ' + count);
        const rows = Math.min(count, MAX_ROWS);
        const fragment = document.createDocumentFragment();
        let filling = true;
        for (let i = 0; i < rows; i++) {
            if (filling && i + 1 >= items.length) {
                log('Error with cue ' + i);
                filling = false;
            }
            fragment.append(filling ? makeRow(i, String(i + 1), items[i + 1], false)
                                    : makeRow(i, '', '', false));
        }
        // The grid has one row more than the list; it stands for no cue.
        fragment.append(makeRow(rows, '', '', true));
        grid.replaceChildren(fragment);
        if (activeRow >= 0 && activeRow < rows)
            setActiveRow(activeRow);
        else
            activeRow = -1;
    }

    function parsemsg(msg) {
        const items = msg.split('|');
        const head = items[0];
        if (/^[0-9]+$/.test(head)) {
            fillGrid(parseInt(head, 10), items);
        } else if (msg.startsWith('next')) {
            const rest = msg.slice(4);
            if (!/^[0-9]+$/.test(rest))
                return;
            const row = parseInt(rest, 10);
            setActiveRow(row);
            log('Next ' + row);
        }
        // Anything else (a "pong", say) needs nothing.
    }

    grid.addEventListener('click', function (ev) {
        const tr = ev.target.closest('tr');
        if (!tr || !grid.contains(tr) || tr.classList.contains('filler'))
            return;
        const row = parseInt(tr.dataset.row, 10);
        setActiveRow(row);
        sendMsg('goto ' + (row + 1));
        log('Goto ' + (row + 1));
    });

    for (const button of document.querySelectorAll('#buttonRegion button')) {
        button.addEventListener('click', function () {
            sendMsg(button.dataset.command);
        });
    }

    // A phone that slept may hold a dead connection: check on waking.
    document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'visible' && !isOpen() && !isConnecting()) {
            retryDelay = RETRY_MIN_MS;
            open();
        }
    });

    setTimeout(function () {
        log(wsHost());
        open();
    }, CONNECT_DELAY_MS);
    setInterval(function () {
        sendMsg('ping');
    }, PING_INTERVAL_MS);

})();
