import type { FrontMatterBlock, FrontMatterPage, FrontMatterPageId, Span } from './front-matter-types';
import { FRONT_MATTER } from './front-matter-data';
import { useRunCommand } from '../commands/registry';

function Spans({ spans }: { spans: Span[] }) {
  return (
    <>
      {spans.map((s, i) =>
        s.em === true ? (
          <em key={i}>{s.text}</em>
        ) : s.url === true ? (
          <span key={i} className="qw-chrome-frontmatter-url">
            {s.text}
          </span>
        ) : (
          <span key={i}>{s.text}</span>
        ),
      )}
    </>
  );
}

function Block({ block }: { block: FrontMatterBlock }) {
  if (block.kind === 'h2') {
    return (
      <h3 className="qw-chrome-frontmatter-subhead">
        <Spans spans={block.spans} />
      </h3>
    );
  }
  if (block.kind === 'quote') {
    return (
      <figure className="qw-chrome-frontmatter-quote">
        <blockquote>
          {block.lines.map((line, i) => (
            <p key={i} className="qw-chrome-frontmatter-line" data-poet={line.poet ?? undefined}>
              <Spans spans={line.spans} />
            </p>
          ))}
        </blockquote>
        {block.ref !== null && <figcaption className="qw-chrome-frontmatter-ref">{block.ref}</figcaption>}
      </figure>
    );
  }
  return (
    <p className={block.signoff === true ? 'qw-chrome-frontmatter-signoff' : undefined}>
      <Spans spans={block.spans} />
    </p>
  );
}

export function FrontMatter({ page }: { page: FrontMatterPage }) {
  return (
    <>
      <h2 className="qw-chrome-frontmatter-title">{page.title}</h2>
      {page.blocks.map((b, i) => (
        <Block key={i} block={b} />
      ))}
    </>
  );
}

export function FrontMatterScreen({ page }: { page: FrontMatterPageId }) {
  const data = FRONT_MATTER[page];
  const runCommand = useRunCommand();
  return (
    <article className="qw-chrome-frontmatter" aria-label={data.title}>
      <FrontMatter page={data} />
      {page === 'aboutBsb' && (
        <p>
          <button
            type="button"
            className="zvo-link qw-chrome-frontmatter-about"
            onClick={() => {
              Promise.resolve()
                .then(() => runCommand('app.about'))
                .catch((e: unknown) => console.error('ostrane: opening About from the front matter failed', e));
            }}
          >
            Version, copyright and licences →
          </button>
        </p>
      )}
    </article>
  );
}
